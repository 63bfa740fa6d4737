#pragma once
// Keltro's window: port toggle, HEX file choice and logs; it feeds the update's step machine
// from readyRead and a timer and shows what the machine says.
#include "HexImage.h"
#include "KeltroEnv.h"
#include "SerialLink.h"
#include "UpdateSequence.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <memory>

namespace Ui {
class MainWindow;
}
class QTextEdit;

class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget *parent = nullptr, KeltroEnv env = KeltroEnv::system());
  ~MainWindow() override;

  // Whether an update (or the debug page's write) is running.
  bool sequenceRunning() const { return sequence_.running(); }

private slots:
  void file_load();
  void on_importButton_clicked();
  void on_openButton_clicked();
  void on_updateButton_clicked();
  void on_TestButton_clicked();
  void on_clearButton_clicked();
  void timeUpdate();
  void com_rece();
  void stopLoop();
  void on_TestButton_2_clicked();

private:
  // Feeds the step machine and shows what it says.
  void startSequence(UpdateSequence::Mode mode);
  void apply(const SequenceActions &actions);
  void scheduleTick();
  void portWritten();
  qint64 nowMs() const { return clock_.elapsed(); }

  bool portShownOpen() const;
  void closePort();
  void portFailed(const QString &reason);
  void logMain(const QString &line);
  static void appendLine(QTextEdit *edit, const QString &line);

  Ui::MainWindow *ui;
  int hexLength = 0;
  QString hexPath;
  QTimer rxTimer; // single shot, at the step machine's next deadline: receive gap or wait
  std::unique_ptr<SerialLink> serial;

  KeltroEnv env_;
  QElapsedTimer clock_;
  UpdateSequence sequence_;
};
