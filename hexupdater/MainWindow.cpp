#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "BootFrame.h"
#include "KeltroFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTextCursor>
#include <QTextStream>
#include <cstring>

namespace {
const char *const kInstructions = "Instructions:\n"
                                  "Click Import File to import the HEX file.\n"
                                  "Select the serial port and open the Comport.\n"
                                  "After the above process is ready, click start update.\n";

// Fits the label text to the label's real size: broken where a line runs out of width,
// over as many lines as the label holds; the last line is elided in the middle, so the end
// of a long name (often a date or a version) stays visible.
QString fitToLabel(const QLabel *label, const QString &text) {
  const QFontMetrics fm(label->font());
  QRect area =
      label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  // Only the part above the parent's lower edge (the status bar) can be seen.
  if (const QWidget *parent = label->parentWidget())
    area.setBottom(qMin(area.bottom(), parent->height() - label->y() - 1));
  const int widthPx = qMax(1, area.width());
  // A line needs its full height plus room for an underscore, which some faces draw below
  // the descent (a name full of underscores must not look like blanks).
  constexpr int kUnderscoreRoomPx = 2;
  const int maxLines =
      qMax(1, 1 + (area.height() - fm.height() - kUnderscoreRoomPx) / qMax(1, fm.lineSpacing()));
  QStringList lines;
  QString rest = text;
  while (lines.size() < maxLines - 1 && fm.horizontalAdvance(rest) > widthPx) {
    int n = rest.size() - 1;
    while (n > 1 && fm.horizontalAdvance(rest.left(n)) > widthPx)
      --n;
    lines << rest.left(n);
    rest = rest.mid(n);
  }
  lines << fm.elidedText(rest, Qt::ElideMiddle, widthPx);
  return lines.join(QLatin1Char('\n'));
}
} // namespace

MainWindow::MainWindow(QWidget *parent, KeltroEnv env)
    : QMainWindow(parent), ui(new Ui::MainWindow), env_(std::move(env)), sequence_(env_.timings) {
  ui->setupUi(this);
  clock_.start();
  rxTimer.setSingleShot(true);
  rxTimer.setTimerType(Qt::PreciseTimer);
  connect(&rxTimer, &QTimer::timeout, this, &MainWindow::timeUpdate);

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
  qDebug() << (sequence_.stopFlag() ? "true" : "false") << QStringLiteral("关了");
  if (serial && serial->isOpen()) {
    serial->clear();
    serial->close();
  }
  delete ui;
}

void MainWindow::file_load() {
  // The settings file is read and written only when it is a regular file (or absent) of a
  // sensible size: QSettings would block on a FIFO and read a device without end.
  const QString settingsPath = env_.settingsPath;
  constexpr qint64 kMaxSettingsBytes = 64 * 1024;
  const auto systemError = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
  int settingsError = 0;
  const keltrofiles::TargetStatus settingsTarget = keltrofiles::targetStatus(settingsPath, &settingsError);
  QString settingsRefusal;
  if (settingsTarget == keltrofiles::TargetStatus::Unreachable)
    settingsRefusal = tr("Cannot write file (%1), the path is not saved:\n%2")
                          .arg(systemError(settingsError), settingsPath);
  else if (!keltrofiles::writableTarget(settingsTarget))
    settingsRefusal = tr("Not a regular file, the path is not saved:\n%1").arg(settingsPath);
  else if (settingsTarget == keltrofiles::TargetStatus::RegularFile &&
           QFileInfo(settingsPath).size() > kMaxSettingsBytes)
    settingsRefusal = tr("File too large, the path is not saved:\n%1").arg(settingsPath);
  std::unique_ptr<QSettings> settings;
  if (settingsRefusal.isEmpty())
    settings = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
  const QString lastPath = settings ? settings->value(QStringLiteral("LastFilePath")).toString() : QString();
  const QString fileName =
      env_.openFile ? env_.openFile(this, tr("Open File"), lastPath, tr("Text Files(*.hex)")) : QString();
  if (fileName.isEmpty()) {
    if (env_.warn)
      env_.warn(this, tr("Path"), tr("You did not select any file."));
    return;
  }
  if (settings) {
    // Written now rather than when the settings object goes, so that a failure can be told.
    settings->setValue(QStringLiteral("LastFilePath"), fileName);
    settings->sync();
    if (settings->status() != QSettings::NoError && env_.warn) {
      QString failure;
      switch (keltrofiles::writeProblem(settingsPath, &settingsError)) {
      case keltrofiles::WriteProblem::Folder:
        failure = tr("Folder not writable (%1), the path is not saved:\n%2")
                      .arg(systemError(settingsError), settingsPath);
        break;
      case keltrofiles::WriteProblem::File:
        failure = tr("Cannot write file (%1), the path is not saved:\n%2")
                      .arg(systemError(settingsError), settingsPath);
        break;
      case keltrofiles::WriteProblem::Unknown:
        failure = tr("Cannot write file, the path is not saved:\n%1").arg(settingsPath);
        break;
      }
      env_.warn(this, tr("Setting"), failure);
    }
  } else if (env_.warn) {
    env_.warn(this, tr("Setting"), settingsRefusal);
  }

  const keltrofiles::ReadResult read = keltrofiles::readRegularFile(fileName, HexImage::kMaxFileBytes);
  QString refusal;
  switch (read.status) {
  case keltrofiles::ReadStatus::Ok:
    break;
  case keltrofiles::ReadStatus::CannotOpen:
    refusal = tr("Cannot open file:\n%1");
    break;
  case keltrofiles::ReadStatus::NotRegular:
    refusal = tr("Not a regular file:\n%1");
    break;
  case keltrofiles::ReadStatus::TooLarge:
    // No image for this device comes near this size.
    refusal = tr("File too large for an image:\n%1");
    break;
  case keltrofiles::ReadStatus::ReadFailed:
    refusal = tr("Cannot read file:\n%1");
    break;
  }
  if (!refusal.isEmpty()) {
    if (env_.warn)
      env_.warn(this, tr("Read File"), refusal.arg(fileName));
    return;
  }
  hexPath = fileName;

  // Two lines, then the rest, as text (CR LF read as one line end).
  QString text = QString::fromUtf8(read.bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const int firstEnd = text.indexOf(QLatin1Char('\n'));
  const int secondEnd = firstEnd < 0 ? -1 : text.indexOf(QLatin1Char('\n'), firstEnd + 1);
  const QString second =
      firstEnd < 0 ? QString() : text.mid(firstEnd + 1, secondEnd < 0 ? -1 : secondEnd - firstEnd - 1);
  const QString addressField = second.mid(3, 4);
  const int address = addressField.toInt(nullptr, 16);
  qDebug() << addressField << address << (address + 16) / 128;
  hexLength = secondEnd < 0 ? 0 : text.size() - secondEnd - 1;
  qDebug() << hexLength;

  ui->label_4->setText(
      fitToLabel(ui->label_4, QStringLiteral("Loading Hex File:") + QFileInfo(fileName).fileName()));
  ui->label_4->setToolTip(fileName);
  if (ui->openButton->text() == tr("Close Comport") && !sequence_.running())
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
    connect(serial.get(), &SerialLink::bytesWritten, this, &MainWindow::portWritten);
    // Queued: the port is closed outside the port's own error handling.
    connect(serial.get(), &SerialLink::failed, this, &MainWindow::portFailed, Qt::QueuedConnection);
    sequence_.setPortOpen(true);
    if (hexLength >= 1 && !sequence_.running())
      ui->updateButton->setEnabled(true);
  } else {
    closePort();
  }
}

void MainWindow::closePort() {
  if (serial) {
    disconnect(serial.get(), &SerialLink::readyRead, this, &MainWindow::com_rece);
    disconnect(serial.get(), &SerialLink::bytesWritten, this, &MainWindow::portWritten);
    disconnect(serial.get(), &SerialLink::failed, this, &MainWindow::portFailed);
    serial->clear();
    serial->close();
  }
  sequence_.setPortOpen(false);
  ui->PortBox->setEnabled(true);
  ui->RateBox->setEnabled(true);
  ui->openButton->setText(tr("Open Comport"));
  ui->updateButton->setEnabled(false);
}

// A line that failed under the open port would keep reporting the failure; it is closed at
// once and a running sequence ends.
void MainWindow::portFailed(const QString &reason) {
  if (!portShownOpen())
    return;
  closePort();
  logMain(QStringLiteral("Serial port error: ") + reason + QStringLiteral(", port closed"));
  SequenceActions out;
  sequence_.cancel(nowMs(), out);
  apply(out);
}

void MainWindow::on_clearButton_clicked() {
  ui->textEdit->clear();
  ui->textEdit2->clear();
  ui->textEdit3->clear();
}

void MainWindow::appendLine(QTextEdit *edit, const QString &line) {
  // Plain text always: file paths and device bytes are never read as markup.
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  if (!edit->document()->isEmpty())
    cursor.insertBlock();
  cursor.insertText(line);
  // The newest line is the one to see, also while the sequence waits.
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

void MainWindow::logMain(const QString &line) {
  appendLine(ui->textEdit, line);
  ui->textEdit->moveCursor(QTextCursor::End);
}

bool MainWindow::portShownOpen() const {
  return ui->openButton->text() != tr("Open Comport");
}

void MainWindow::com_rece() {
  sequence_.received(serial ? serial->readAll() : QByteArray(), nowMs());
  scheduleTick();
}

// The waits between frames count from the moment a frame has left, rounded up to the next
// millisecond of the window's clock, so that none comes out shorter than its time.
void MainWindow::portWritten() {
  constexpr qint64 kNsPerMs = 1000000;
  sequence_.written((clock_.nsecsElapsed() + kNsPerMs - 1) / kNsPerMs);
  scheduleTick();
}

void MainWindow::timeUpdate() {
  SequenceActions out;
  sequence_.tick(nowMs(), out);
  apply(out);
}

void MainWindow::scheduleTick() {
  const qint64 due = sequence_.nextDueMs();
  if (due < 0) {
    rxTimer.stop();
    return;
  }
  rxTimer.start(static_cast<int>(qBound<qint64>(0, due - nowMs(), 1 << 30)));
}

void MainWindow::stopLoop() {
  SequenceActions out;
  sequence_.stop(nowMs(), out);
  apply(out);
}

void MainWindow::startSequence(UpdateSequence::Mode mode) {
  // One sequence at a time: a click while one runs is ignored (the buttons are disabled then).
  if (sequence_.running())
    return;
  ui->updateButton->setEnabled(false);
  ui->TestButton->setEnabled(false);
  // This run's copy of the image: a file changed or chosen meanwhile does not reach it.
  const HexImage image = HexImage::load(hexPath);
  sequence_.setPortOpen(portShownOpen());
  SequenceActions out;
  sequence_.start(mode, image, ui->DelayBox->currentText().toInt(), nowMs(), out);
  apply(out);
}

void MainWindow::on_updateButton_clicked() {
  startSequence(UpdateSequence::Mode::Full);
}

void MainWindow::on_TestButton_clicked() {
  startSequence(UpdateSequence::Mode::WriteOnly);
}

void MainWindow::on_TestButton_2_clicked() {
  startSequence(UpdateSequence::Mode::WriteOnly);
}

void MainWindow::apply(const SequenceActions &actions) {
  for (const SequenceAction &a : actions) {
    switch (a.kind) {
    case SequenceAction::Kind::Send:
      if (serial)
        serial->write(a.bytes);
      if (a.waitWritten) {
        const bool written = serial && serial->waitForBytesWritten(env_.timings.writeWaitMs);
        if (!written && a.reportUnwritten)
          appendLine(ui->textEdit2, QStringLiteral("serial write failed"));
      }
      break;
    case SequenceAction::Kind::Flush:
      if (serial)
        serial->flush();
      break;
    case SequenceAction::Kind::Break:
      if (serial)
        serial->setBreakEnabled(a.on);
      break;
    case SequenceAction::Kind::LogMain:
      logMain(a.text);
      break;
    case SequenceAction::Kind::LogSent:
      appendLine(ui->textEdit2, a.stamped ? QDateTime::currentDateTime().toString(
                                                QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                                                a.text
                                          : a.text);
      break;
    case SequenceAction::Kind::LogReceived:
      appendLine(ui->textEdit3, a.text);
      break;
    case SequenceAction::Kind::Progress:
      ui->progressBar->setValue(a.value);
      break;
    case SequenceAction::Kind::Finished:
      ui->TestButton->setEnabled(true);
      // Not before a port object exists: the port toggle enables the button then.
      if (serial)
        ui->updateButton->setEnabled(true);
      break;
    }
  }
  scheduleTick();
}
