#pragma once
// Brisel's window: watches the BMS on its own port, answers its boot prompt, and sends the
// chosen file with the YMODEM transmitter, once or board after board.
#include "MadeOnFirstUse.h"
#include "YmodemFileReceive.h"
#include "YmodemFileTransmit.h"

#include <QByteArray>
#include <QSerialPort>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMessageBox;
class QPushButton;
class QTimer;

namespace Ui {
class Widget;
}

class Widget : public QWidget {
  Q_OBJECT

public:
  // Takes the port list: the program gives it systemPortNames(), tests pseudo-terminals.
  explicit Widget(const QStringList &portNames, QWidget *parent = nullptr);
  // The names of the ports the system offers. Needs no application object.
  static QStringList systemPortNames();
  ~Widget() override;

  // Stand-ins for the two blocking dialogs, so tests can answer them.
  using WarningHook = std::function<void(const QString &title, const QString &text, const QString &button)>;
  using OpenFileHook = std::function<QString(const QString &caption, const QString &filter)>;
  void setWarningHook(WarningHook hook) { warningHook = std::move(hook); }
  void setOpenFileHook(OpenFileHook hook) { openFileHook = std::move(hook); }

  YmodemFileTransmit *transmitter() const { return transmit; }
  // The message boxes, made when first needed (here too) in the window's language.
  QMessageBox *resetPrompt() { return resetBox.get(); }
  QMessageBox *successPrompt() { return successBox.get(); }
  QMessageBox *failurePrompt() { return failBox.get(); }
  QPushButton *continuePromptButton() {
    successBox.get();
    return continueButton;
  }
  QPushButton *closePromptButton() {
    successBox.get();
    return closeButton;
  }

protected:
  // Sets the title bar's icon once the first frame is painted (sending the icon to the display
  // server before would hold that frame back).
  bool event(QEvent *event) override;

private slots:
  void on_comButton_clicked();
  void on_transmitBrowse_clicked();
  void on_transmitButton_clicked();
  void transmitProgress(int progress);
  void transmitStatus(YmodemFileTransmit::Status status);
  void sendDate();
  void readDate();
  void on_comboBox_currentIndexChanged(int index);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void takeChunk();
  bool openOwnPort();
  void closeOwnPort();
  void continueBurn();
  void closeSuccessBox();
  bool chinese() const;
  QString openText() const;
  QString closeText() const;
  QString sendText() const;
  QString cancelText() const;
  void showFailureCount();
  bool fileCanBeSent();
  QMessageBox *makeResetBox();
  QMessageBox *makeSuccessBox();
  QMessageBox *makeFailBox();
  void setResetBoxTexts(QMessageBox *box, bool zh);
  void setSuccessBoxTexts(QMessageBox *box, bool zh);
  void setFailBoxTexts(QMessageBox *box, bool zh);

  QByteArray rxData;
  char markByte = 0;
  quint16 failCount = 0;
  quint16 successCount = 0;
  Ui::Widget *ui;
  bool iconQueued = false;
  QSerialPort *serial;
  YmodemFileTransmit *transmit;
  YmodemFileReceive *receive;
  MadeOnFirstUse<QMessageBox> resetBox{[this] { return makeResetBox(); }};
  MadeOnFirstUse<QMessageBox> successBox{[this] { return makeSuccessBox(); }};
  QPushButton *continueButton = nullptr; // on successBox
  QPushButton *closeButton = nullptr;    // on successBox
  MadeOnFirstUse<QMessageBox> failBox{[this] { return makeFailBox(); }};
  // The language list has been changed: until then a box is made with the texts the window
  // starts with (the reset prompt's differ from those the list sets for Chinese).
  bool languageChosen = false;
  QTimer *pollTimer = nullptr;
  QTimer *chunkTimer = nullptr; // ends a chunk once the line has been quiet
  bool transmitting = false;
  bool portOpen = false; // the operator opened the own port with comButton
  // A file was refused: the board's next requests start nothing by themselves (each would
  // only be refused again) until a file is chosen or the own port is opened anew.
  bool automaticStartHeld = false;
  WarningHook warningHook;
  OpenFileHook openFileHook;
};
