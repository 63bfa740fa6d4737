#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "BootFrame.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCursor>
#include <QTextStream>

namespace {
const char *const kInstructions = "Instructions:\n"
                                  "Click Import File to import the HEX file.\n"
                                  "Select the serial port and open the Comport.\n"
                                  "After the above process is ready, click start update.\n";

// The label shows the file name; a long name is broken after its 34th character.
QString labelFileName(QString name) {
  if (name.size() > 25) {
    if (name.size() < 34)
      name = name.leftJustified(34, QLatin1Char(' '));
    name.insert(34, QLatin1Char('\n'));
  }
  return name;
}
} // namespace

MainWindow::MainWindow(QWidget *parent, KeltroEnv env)
    : QMainWindow(parent), ui(new Ui::MainWindow), env_(std::move(env)) {
  ui->setupUi(this);

  // Only ports that can be opened now are listed; the list is not refreshed later.
  if (env_.availablePorts && env_.makePort) {
    for (const QString &name : env_.availablePorts()) {
      std::unique_ptr<SerialLink> probe = env_.makePort();
      if (probe && probe->open(name)) {
        ui->PortBox->addItem(name);
        probe->close();
      }
    }
  }

  ui->textEdit->setPlainText(QString::fromLatin1(kInstructions));
  ui->progressBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui->updateButton->setEnabled(false);
}

MainWindow::~MainWindow() {
  qDebug() << (stopFlag ? "true" : "false") << QStringLiteral("关了");
  if (serial && serial->isOpen()) {
    serial->clear();
    serial->close();
  }
  delete ui;
}

void MainWindow::file_load() {
  QSettings settings(env_.settingsPath, QSettings::IniFormat);
  const QString lastPath = settings.value(QStringLiteral("LastFilePath")).toString();
  const QString fileName =
      env_.openFile ? env_.openFile(this, tr("Open File"), lastPath, tr("Text Files(*.hex)")) : QString();
  if (fileName.isEmpty()) {
    if (env_.warn)
      env_.warn(this, tr("Path"), tr("You did not select any file."));
    return;
  }
  settings.setValue(QStringLiteral("LastFilePath"), fileName);

  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (env_.warn)
      env_.warn(this, tr("Read File"), tr("Cannot open file:\n%1").arg(fileName));
    return;
  }
  hexPath = fileName;

  QTextStream in(&file);
  in.readLine();
  const QString second = in.readLine();
  const QString addressField = second.mid(3, 4);
  const int address = addressField.toInt(nullptr, 16);
  qDebug() << addressField << address << (address + 16) / 128;
  hexLength = in.readAll().size();
  qDebug() << hexLength;

  ui->label_4->setText(QStringLiteral("Loading Hex File:") + labelFileName(QFileInfo(fileName).fileName()));
  if (ui->openButton->text() == tr("Close Comport") && !sequenceRunning_)
    ui->updateButton->setEnabled(true);
}

void MainWindow::on_importButton_clicked() {
  file_load();
}

void MainWindow::on_openButton_clicked() {
  if (ui->openButton->text() == tr("Open Comport")) {
    // A new port object replaces the old one, which is released here.
    serial = env_.makePort ? env_.makePort() : nullptr;
    if (!serial || !serial->open(ui->PortBox->currentText()))
      return;
    serial->configure(ui->RateBox->currentText().toInt());
    ui->PortBox->setEnabled(false);
    ui->RateBox->setEnabled(false);
    ui->openButton->setText(tr("Close Comport"));
    connect(serial.get(), &SerialLink::readyRead, this, &MainWindow::com_rece);
    connect(&rxTimer, &QTimer::timeout, this, &MainWindow::timeUpdate, Qt::UniqueConnection);
    if (hexLength >= 1 && !sequenceRunning_)
      ui->updateButton->setEnabled(true);
  } else {
    if (serial) {
      disconnect(serial.get(), &SerialLink::readyRead, this, &MainWindow::com_rece);
      serial->clear();
      serial->close();
    }
    disconnect(&rxTimer, &QTimer::timeout, this, &MainWindow::timeUpdate);
    ui->PortBox->setEnabled(true);
    ui->RateBox->setEnabled(true);
    ui->openButton->setText(tr("Open Comport"));
    ui->updateButton->setEnabled(false);
  }
}

void MainWindow::sendCom(QByteArray senddata) {
  writeFrame(senddata);
  if (!waitBytesWritten())
    qDebug() << "serial write failed";
}

void MainWindow::StringToHex(QString str, QByteArray &senddata) {
  bootframe::stringToHex(str, senddata);
}

char MainWindow::ConvertHexChar(char ch) {
  return bootframe::convertHexChar(ch);
}

QString MainWindow::BuildFrame(const QString &payload) {
  return bootframe::buildFrame(payload);
}

void MainWindow::on_clearButton_clicked() {
  ui->textEdit->clear();
  ui->textEdit2->clear();
  ui->textEdit3->clear();
}

void MainWindow::com_rece() {
  rxTimer.start(env_.timings.rxGapMs);
  const QByteArray bytes = serial ? serial->readAll() : QByteArray();
  // Bounded: a chunk this long is no reply and matches nothing anyway.
  const int room = kRxBufferLimit - rxBuffer.size();
  if (room > 0)
    rxBuffer.append(bytes.left(room));
}

void MainWindow::timeUpdate() {
  rxTimer.stop();
  if (!rxBuffer.isEmpty())
    Read_Data();
  rxBuffer.clear();
}

void MainWindow::Read_Data() {
  const QByteArray chunk = rxBuffer;
  appendLine(ui->textEdit3, bootframe::toHexText(chunk));
  if (chunk.isEmpty())
    return;
  switch (bootframe::matchReply(chunk)) {
  case bootframe::Reply::WriteAck:
    wrSuccess = 1;
    appendLine(ui->textEdit3, QStringLiteral("BMS wr success"));
    break;
  case bootframe::Reply::EraseAck:
    cfSuccess = 1;
    appendLine(ui->textEdit3, QStringLiteral("BMS cf success"));
    break;
  case bootframe::Reply::DeviceId:
    rfSuccess = 1;
    appendLine(ui->textEdit3, QStringLiteral("BMS RF success"));
    break;
  case bootframe::Reply::None:
    break;
  }
}

void MainWindow::appendLine(QTextEdit *edit, const QString &line) {
  // Plain text always: file paths and device bytes are never read as markup.
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  if (!edit->document()->isEmpty())
    cursor.insertBlock();
  cursor.insertText(line);
}

void MainWindow::logMain(const QString &line) {
  appendLine(ui->textEdit, line);
  ui->textEdit->moveCursor(QTextCursor::End);
}
