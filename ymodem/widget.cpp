#include "widget.h"
#include "QtOwnTranslation.h"
#include "SerialPortDefaults.h"
#include "WindowIcon.h"
#include "ui_widget.h"

#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <cstring>

namespace {
constexpr int PollMs = 500;
constexpr char MarkByte = 'F';
constexpr char RequestByte = 'C';
constexpr int MarkOffsetFromEnd = 8;
// Bytes that arrive without a pause this long are one chunk, however the line or the
// adapter split them, so a whole prompt yields the same mark byte.
constexpr int ChunkQuietMs = 20;
constexpr int MaxChunkBytes = 4096;
const char *const ResetPromptButtonText = "关闭"; // in both languages
} // namespace

QStringList Widget::systemPortNames() {
  QStringList names;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
    names << info.portName();
  return names;
}

Widget::Widget(const QStringList &portNames, QWidget *parent) : QWidget(parent) {
  ui = new Ui::Widget;
  serial = new QSerialPort;
  transmit = new YmodemFileTransmit;
  receive = new YmodemFileReceive;

  useQtOwnTranslation(true); // the window starts in Chinese
  ui->setupUi(this);
  ui->comPort->addItems(portNames);
  applyDefaultPortSettings(serial);

  connect(transmit, SIGNAL(transmitProgress(int)), this, SLOT(transmitProgress(int)));
  connect(transmit, SIGNAL(transmitStatus(YmodemFileTransmit::Status)), this,
          SLOT(transmitStatus(YmodemFileTransmit::Status)));
  connect(serial, &QSerialPort::readyRead, this, &Widget::readDate);
  pollTimer = new QTimer(this);
  connect(pollTimer, &QTimer::timeout, this, &Widget::sendDate);
  chunkTimer = new QTimer(this);
  chunkTimer->setSingleShot(true);
  connect(chunkTimer, &QTimer::timeout, this, &Widget::takeChunk);

  warningHook = [this](const QString &title, const QString &text, const QString &button) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
  };
  openFileHook = [this](const QString &caption, const QString &filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
  };

  pollTimer->start(PollMs);
}

bool Widget::event(QEvent *event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Paint && !iconQueued) {
    iconQueued = true;
    QTimer::singleShot(0, this, [this] { setWindowIcon(briselWindowIcon()); });
  }
  return handled;
}

Widget::~Widget() {
  // A board in the middle of a transfer is told so instead of being left waiting.
  if (transmitting)
    transmit->cancelNow();
  delete ui;
  delete serial;
  delete transmit;
  delete receive;
}

// A language change reaches a button after its button box has renamed it.
bool Widget::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::LanguageChange && resetBox.ifMade() &&
      watched == resetBox.ifMade()->button(QMessageBox::Ok))
    static_cast<QPushButton *>(watched)->setText(ResetPromptButtonText);
  return QWidget::eventFilter(watched, event);
}

// Each box is made with the texts the window starts with and then, once the language list has
// been changed, given the texts of the language chosen, as it would have been had it been made
// at start.
QMessageBox *Widget::makeResetBox() {
  auto *box = new QMessageBox(this);
  box->setFixedSize(80, 60);
  box->setWindowTitle("提示");
  box->setText("如需烧录，请复位BMS！");
  box->setStandardButtons(QMessageBox::Ok);
  box->button(QMessageBox::Ok)->setText(ResetPromptButtonText);
  // Qt names a standard button anew whenever the translation changes (with every language
  // switch, after the texts here are set): the button gets its own text back right after.
  box->button(QMessageBox::Ok)->installEventFilter(this);
  if (languageChosen)
    setResetBoxTexts(box, chinese());
  return box;
}

QMessageBox *Widget::makeSuccessBox() {
  auto *box = new QMessageBox(this);
  box->setWindowTitle("成功");
  box->setText("文件发送成功");
  continueButton = new QPushButton("继续烧录", box);
  closeButton = new QPushButton("关闭", box);
  box->addButton(continueButton, QMessageBox::ActionRole);
  box->addButton(closeButton, QMessageBox::ActionRole);
  connect(continueButton, &QPushButton::clicked, this, &Widget::continueBurn);
  connect(closeButton, &QPushButton::clicked, this, &Widget::closeSuccessBox);
  if (languageChosen)
    setSuccessBoxTexts(box, chinese());
  return box;
}

QMessageBox *Widget::makeFailBox() {
  auto *box = new QMessageBox(this);
  box->setWindowTitle("失败");
  box->setText("文件发送失败！\r\n请重新打开串口");
  if (languageChosen)
    setFailBoxTexts(box, chinese());
  return box;
}

bool Widget::chinese() const {
  return ui->comboBox->currentIndex() == 0;
}
QString Widget::openText() const {
  return chinese() ? "打开串口" : "open serial port";
}
QString Widget::closeText() const {
  return chinese() ? "关闭串口" : "close serial port";
}
QString Widget::sendText() const {
  return chinese() ? "发送" : "send";
}
QString Widget::cancelText() const {
  return chinese() ? "取消" : "Cancel";
}
void Widget::showFailureCount() {
  ui->label_9->setText(QString::number(failCount));
}

void Widget::on_comButton_clicked() {
  if (portOpen) {
    portOpen = false;
    closeOwnPort();
    ui->comPort->setEnabled(true);
    ui->comBaudRate->setEnabled(true);
    ui->comButton->setText(openText());
    ui->transmitProgress->setValue(0);
    ui->transmitBrowse->setEnabled(false);
    ui->transmitButton->setEnabled(false);
    return;
  }
  serial->setPortName(ui->comPort->currentText());
  serial->setBaudRate(ui->comBaudRate->currentText().toInt());
  if (!openOwnPort()) {
    if (chinese())
      warningHook("串口打开失败", "请检查串口是否已被占用！", "关闭");
    else
      warningHook("Failed to open the serial port.", "Check whether the serial port is occupied！", "close");
    return;
  }
  portOpen = true;
  automaticStartHeld = false;
  ui->comPort->setEnabled(false);
  ui->comBaudRate->setEnabled(false);
  ui->comButton->setText(closeText());
  if (!ui->transmitPath->text().isEmpty()) {
    ui->transmitButton->setEnabled(true);
    if (ui->comboBox_2->currentIndex() != 0)
      ui->transmitButton->setEnabled(false);
  }
  resetBox->open();
}

void Widget::on_transmitBrowse_clicked() {
  const QString path =
      chinese() ? openFileHook("打开文件", "(*.bin*)") : openFileHook("open-file", "Arbitrary files (*.*)");
  ui->transmitPath->setText(path);
  ui->transmitButton->setEnabled(!ui->transmitPath->text().isEmpty());
  automaticStartHeld = false;
}

void Widget::on_transmitButton_clicked() {
  if (transmitting) {
    transmit->stopTransmit();
    return;
  }
  transmit->setFileName(ui->transmitPath->text());
  if (!fileCanBeSent()) {
    // Nothing went to the board and nothing is counted; the own port stays open. Another
    // file can be chosen (an automatic start had disabled the choice).
    ui->transmitButton->setText(sendText());
    ui->transmitBrowse->setEnabled(true);
    return;
  }
  automaticStartHeld = false;
  closeOwnPort();
  transmit->setPortName(ui->comPort->currentText());
  transmit->setBaudRate(ui->comBaudRate->currentText().toInt());
  if (transmit->startTransmit()) {
    transmitting = true;
    ui->comButton->setEnabled(false);
    ui->transmitBrowse->setEnabled(false);
    ui->transmitButton->setText(cancelText());
    ui->transmitProgress->setValue(0);
  } else {
    failBox->open();
    ++failCount;
    showFailureCount();
  }
}

// The file is looked at before anything goes to the board; one that the transmitter would
// refuse only once the board asks for it is named here with the reason instead.
bool Widget::fileCanBeSent() {
  int errorCode = 0;
  const YmodemFileTransmit::FileRefusal refusal = transmit->checkFile(&errorCode);
  if (refusal == YmodemFileTransmit::FileRefusal::None)
    return true;
  automaticStartHeld = true; // before the warning, whose box lets the board's requests in
  const QString path = ui->transmitPath->text();
  const bool zh = chinese();
  QString reason;
  switch (refusal) {
  case YmodemFileTransmit::FileRefusal::Unreachable:
    reason = QString(zh ? "无法读取文件“%1”：%2" : "Cannot read \"%1\": %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errorCode)));
    break;
  case YmodemFileTransmit::FileRefusal::NotRegular:
    reason = QString(zh ? "“%1”不是普通文件" : "\"%1\" is not a regular file").arg(path);
    break;
  case YmodemFileTransmit::FileRefusal::TooLarge:
    reason = QString(zh ? "“%1”大于 %2 字节" : "\"%1\" is larger than %2 bytes")
                 .arg(path, QString::number(YmodemFileTransmit::MaxFileBytes));
    break;
  case YmodemFileTransmit::FileRefusal::NameTooLong:
  case YmodemFileTransmit::FileRefusal::None:
    reason =
        QString(zh ? "“%1”的文件名太长，文件头放不下" : "The name of \"%1\" does not fit the file header")
            .arg(path);
    break;
  }
  warningHook(zh ? "文件无法发送" : "File cannot be sent", reason, zh ? "关闭" : "close");
  return false;
}

void Widget::transmitProgress(int progress) {
  ui->transmitProgress->setValue(progress);
}

void Widget::transmitStatus(YmodemFileTransmit::Status status) {
  switch (status) {
  case YmodemFileTransmit::StatusEstablish:
  case YmodemFileTransmit::StatusTransmit:
    showFailureCount();
    return;
  case YmodemFileTransmit::StatusFinish:
    transmitting = false;
    ui->comButton->setEnabled(true);
    ui->transmitBrowse->setEnabled(true);
    ui->transmitButton->setText(sendText());
    if (ui->comboBox_2->currentIndex() == 0) {
      successBox->open();
    } else {
      resetBox->open();
      ui->transmitBrowse->setEnabled(false);
      ui->transmitButton->setEnabled(false);
      openOwnPort(); // a failure here is not reported
    }
    ++successCount;
    ui->label_8->setText(QString::number(successCount));
    showFailureCount();
    return;
  default:
    transmitting = false;
    ui->comButton->setEnabled(true);
    ui->transmitBrowse->setEnabled(true);
    ui->transmitButton->setText(sendText());
    failBox->open();
    ++failCount;
    showFailureCount();
    return;
  }
}

// The own port is opened for a board: what came before belongs to another board (or to
// this one before its reset), so the mark and any partial chunk are dropped, and the poll
// runs until it has answered this board's prompt. Bytes that reached the line while the
// port was closed (a pseudo-terminal and some adapters keep them) are dropped as well: a
// prompt among them is no longer waiting for its answer.
bool Widget::openOwnPort() {
  if (!serial->isOpen()) {
    if (!serial->open(QSerialPort::ReadWrite))
      return false;
    serial->clear(QSerialPort::Input);
  }
  markByte = 0;
  rxData.clear();
  chunkTimer->stop();
  pollTimer->start(PollMs);
  return true;
}

void Widget::closeOwnPort() {
  serial->close();
  pollTimer->stop();
  chunkTimer->stop();
  rxData.clear();
}

// Answers the boot prompt once per run of the poll timer. The mark is consumed with the
// answer so that the next board's prompt, not this one, decides the next answer.
void Widget::sendDate() {
  if (markByte != MarkByte || !serial->isOpen())
    return;
  resetBox->close();
  serial->write("1", 1);
  markByte = 0;
  pollTimer->stop();
}

void Widget::readDate() {
  rxData += serial->readAll();
  if (rxData.size() >= MaxChunkBytes)
    takeChunk();
  else
    chunkTimer->start(ChunkQuietMs);
}

void Widget::takeChunk() {
  chunkTimer->stop();
  if (rxData.size() >= MarkOffsetFromEnd)
    markByte = rxData.at(rxData.size() - MarkOffsetFromEnd);
  const bool request = !rxData.isEmpty() && rxData.at(0) == RequestByte;
  rxData.clear();
  if (request) {
    resetBox->close();
    ui->transmitBrowse->setEnabled(true);
    if (ui->comboBox_2->currentIndex() != 0 && successCount != 0 && !automaticStartHeld) {
      ui->transmitButton->setText(cancelText());
      ui->transmitBrowse->setEnabled(false);
      ui->transmitButton->setEnabled(false);
      on_transmitButton_clicked();
    }
  }
}

void Widget::continueBurn() {
  resetBox->show();
  openOwnPort();
  ui->transmitProgress->setValue(0);
}

void Widget::closeSuccessBox() {
  successBox->close();
  ui->transmitButton->setEnabled(false);
}

void Widget::on_comboBox_currentIndexChanged(int index) {
  const bool zh = index == 0;
  languageChosen = true;
  useQtOwnTranslation(zh);
  setWindowTitle(zh ? "Brisel  V1.04" : "Brisel V1.04");
  ui->label_10->setText(zh ? "模式：" : "model");
  ui->comboBox_2->setItemText(0, zh ? "手动" : "manual");
  ui->comboBox_2->setItemText(1, zh ? "自动" : "auto");
  ui->label_6->setText(zh ? "成功" : "successful");
  ui->label_7->setText(zh ? "失败" : "failtures");
  ui->groupBox->setTitle(zh ? "配置串口" : "Configure Serial Port");
  ui->label->setText(zh ? "端口" : "Port");
  ui->label_2->setText(zh ? "波特率" : "Baud rate");
  ui->label_3->setText(zh ? "文件路径" : "File load");
  ui->transmitBrowse->setText(zh ? "浏览..." : "Browse...");
  ui->label_5->setText(zh ? "传输进度" : "Transmission schedule");
  // A box not made yet takes the language when it is made.
  if (resetBox.ifMade())
    setResetBoxTexts(resetBox.ifMade(), zh);
  if (successBox.ifMade())
    setSuccessBoxTexts(successBox.ifMade(), zh);
  if (failBox.ifMade())
    setFailBoxTexts(failBox.ifMade(), zh);
  ui->comButton->setText(portOpen ? closeText() : openText());
  ui->transmitButton->setText(transmitting ? cancelText() : sendText());
}

void Widget::setResetBoxTexts(QMessageBox *box, bool zh) {
  box->setWindowTitle(zh ? "提示" : "infomation");
  box->setText(zh ? "如需烧录,请复位BMS！" : "PLEASE RESET BMS！");
}

void Widget::setSuccessBoxTexts(QMessageBox *box, bool zh) {
  box->setWindowTitle(zh ? "成功" : "sussced");
  box->setText(zh ? "文件发送成功" : "File sent successfully!");
  continueButton->setText(zh ? "继续烧录" : "Continue to burn");
  closeButton->setText(zh ? "关闭" : "close");
}

void Widget::setFailBoxTexts(QMessageBox *box, bool zh) {
  box->setWindowTitle(zh ? "失败" : "error");
  box->setText(zh ? "文件发送失败！\r\n请重新打开串口"
                  : "File sending failed!\r\nPlease reopen the serial port");
}
