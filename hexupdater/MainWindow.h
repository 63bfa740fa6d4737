#pragma once
// Keltro's window: port toggle, receive gap, HEX file choice, logs and the update sequence
// over the PIC serial boot loader.
#include "HexImage.h"
#include "KeltroEnv.h"
#include "SerialLink.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <memory>

namespace Ui {
class MainWindow;
}
class QTextEdit;
struct KeltroTestAccess;

class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget *parent = nullptr, KeltroEnv env = KeltroEnv::system());
  ~MainWindow() override;

  static constexpr int kRxBufferLimit = 4096; // far above any reply; a longer chunk matches nothing

private slots:
  void file_load();
  void on_importButton_clicked();
  void on_openButton_clicked();
  void on_updateButton_clicked();
  void on_TestButton_clicked();
  void sendCom(QByteArray senddata);
  void StringToHex(QString str, QByteArray &senddata);
  char ConvertHexChar(char ch);
  void on_clearButton_clicked();
  void timeUpdate();
  void Read_Data();
  void com_rece();
  void stopLoop();
  void ClearFlash();
  void Updatedata();
  void on_TestButton_2_clicked();

private:
  friend struct KeltroTestAccess;

  void LoadBootloader();
  bool DelayMs(int ms);
  QString BuildFrame(const QString &payload);
  QByteArray frameBytes(const QString &frameText); // frame hex text to the bytes on the wire

  // Sequence helpers.
  bool beginSequence();
  void endSequence();
  bool loadImageForSequence();
  bool portShownOpen() const;
  bool sequenceStopped() const { return stopFlag || portFailed_; }
  void closePort();
  void portFailed(const QString &reason);
  void writeFrame(const QByteArray &frame);
  bool waitBytesWritten();
  void logMain(const QString &line);
  static void appendLine(QTextEdit *edit, const QString &line);

  Ui::MainWindow *ui;
  int wrSuccess = 0;
  int cfSuccess = 0;
  int rfSuccess = 0;
  int hexLength = 0;
  QString hexPath;
  QTimer rxTimer;
  QByteArray rxBuffer;
  std::unique_ptr<SerialLink> serial;
  bool stopFlag = false;

  KeltroEnv env_;
  bool sequenceRunning_ = false;
  bool portFailed_ = false; // the line failed during the running sequence
  HexImage image_;          // the copy every step of one sequence writes from
};
