#pragma once
// The warning dialog: created at start-up beside the main window and not shown by it.
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

class TForm_Warning : public QDialog {
  Q_OBJECT
public:
  explicit TForm_Warning(QWidget *parent = nullptr);

  QScrollArea *SBox_Main = nullptr;
  QLabel *Ima_Warning = nullptr;
  QLabel *SText_Main = nullptr;
  QPushButton *But_OK = nullptr;

  void FormCreate();
  void FormSizeUpdate();
  void But_OKClick();

protected:
  void showEvent(QShowEvent *event) override;
};
