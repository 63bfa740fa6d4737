// The update sequence: BREAK, boot loader check, erase, block writes, entry page, run.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "BootFrame.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTextCursor>

QByteArray MainWindow::frameBytes(const QString &frameText) {
  QByteArray bytes;
  StringToHex(frameText, bytes);
  return bytes;
}

bool MainWindow::DelayMs(int ms) {
  // Sleeps in the event loop until the deadline; received bytes are handled meanwhile.
  QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  while (!sequenceStopped() && !deadline.hasExpired()) {
    QEventLoop loop;
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, [&] {
      fired = true;
      loop.quit();
    });
    timer.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    loop.exec();
    if (!fired) {
      // Only the application leaving its event loop ends this loop early; no later wait
      // could run events any more, so the sequence stops.
      stopFlag = true;
    }
  }
  return !sequenceStopped();
}

void MainWindow::stopLoop() {
  stopFlag = true;
}

bool MainWindow::portShownOpen() const {
  return ui->openButton->text() != tr("Open Comport");
}

void MainWindow::writeFrame(const QByteArray &frame) {
  if (serial)
    serial->write(frame);
}

bool MainWindow::waitBytesWritten() {
  return serial && serial->waitForBytesWritten(env_.timings.writeWaitMs);
}

bool MainWindow::beginSequence() {
  if (sequenceRunning_)
    return false;
  sequenceRunning_ = true;
  portFailed_ = false;
  ui->updateButton->setEnabled(false);
  ui->TestButton->setEnabled(false);
  return true;
}

void MainWindow::endSequence() {
  sequenceRunning_ = false;
  ui->TestButton->setEnabled(true);
  // Not before a port object exists: the port toggle enables the button then.
  if (serial)
    ui->updateButton->setEnabled(true);
}

bool MainWindow::loadImageForSequence() {
  image_ = HexImage::load(hexPath);
  const QString reason = image_.check();
  if (reason.isEmpty())
    return true;
  logMain(QStringLiteral("Image refused: ") + reason);
  return false;
}

void MainWindow::on_updateButton_clicked() {
  if (!beginSequence())
    return;
  appendLine(ui->textEdit, QStringLiteral(" "));
  appendLine(ui->textEdit, QStringLiteral("/*****************Start Update*****************/"));
  ui->textEdit->moveCursor(QTextCursor::End);
  rfSuccess = 0;

  // The image is read and checked once; erase and write both use this copy.
  if (!loadImageForSequence()) {
    endSequence();
    return;
  }

  // BREAK for the seconds in DelayBox brings up the boot loader; it is released even when
  // the window closes meanwhile.
  if (serial) {
    serial->flush();
    serial->setBreakEnabled(true);
  }
  for (int i = 0; i < ui->DelayBox->currentText().toInt(); ++i)
    if (!DelayMs(env_.timings.breakSecondMs))
      break;
  if (serial)
    serial->setBreakEnabled(false);

  if (!sequenceStopped())
    LoadBootloader();
  if (!sequenceStopped())
    ClearFlash();
  if (!sequenceStopped()) {
    Updatedata(); // the last step; it ends the sequence
    return;
  }
  endSequence();
}

void MainWindow::LoadBootloader() {
  rfSuccess = 0;
  logMain(QStringLiteral("Loading Bootloader"));
  const QByteArray info = frameBytes(QString::fromLatin1(bootframe::kBootloaderInfo));
  writeFrame(info);
  appendLine(ui->textEdit2, bootframe::toHexText(info));
  if (!DelayMs(env_.timings.afterInfoMs))
    return;
  logMain(QStringLiteral("Reading FLASH information"));
  const QByteArray readFlash = frameBytes(QString::fromLatin1(bootframe::kReadFlash));
  for (int i = 0; i < 3; ++i) {
    writeFrame(readFlash);
    if (!DelayMs(env_.timings.readFlashWaitMs) || rfSuccess == 1)
      return;
  }
}

void MainWindow::ClearFlash() {
  const SequenceTimings &t = env_.timings;
  cfSuccess = 0;
  if (rfSuccess == 0) {
    logMain(QStringLiteral("Initialization failed, please check BMS connection"));
    return;
  }
  logMain(QStringLiteral("Start Erasing Flash"));
  const int lineCount = image_.eraseLineCount();

  // The entry page goes first, so a cut update never leaves a jump into half an image.
  const QByteArray entryErase = frameBytes(QString::fromLatin1(bootframe::kEraseEntryPage));
  if (sequenceStopped())
    return;
  writeFrame(entryErase);
  if (!DelayMs(t.entryEraseFirstMs))
    return;
  int resends = 0;
  while (cfSuccess == 0 && resends < 6) {
    ++resends;
    writeFrame(entryErase);
    if (!DelayMs(t.entryEraseResendMs))
      return;
  }
  if (cfSuccess == 0)
    return;

  int counter = resends;
  for (int row = lineCount / 16; row >= 0; --row) {
    if (cfSuccess != 1 || sequenceStopped())
      return;
    const QByteArray frame = frameBytes(
        BuildFrame(QStringLiteral("0340") + QString::asprintf("%02x", row) + QStringLiteral("000004")));
    cfSuccess = 0;
    writeFrame(frame);
    waitBytesWritten();
    if (cfSuccess == 1) {
      counter = 0;
      continue;
    }
    int polls = 0;
    for (;;) {
      if (!DelayMs(t.pollMs))
        return;
      if (cfSuccess == 1) {
        counter = 0;
        break;
      }
      if (++polls > t.erasePollsPerResend) {
        writeFrame(frame);
        if (!waitBytesWritten())
          appendLine(ui->textEdit2, QStringLiteral("serial write failed"));
        counter += 10;
        polls = 0;
        if (counter > t.eraseGiveUp)
          break; // the next row returns: cfSuccess is 0
      }
    }
  }
}

void MainWindow::Updatedata() {
  const SequenceTimings &t = env_.timings;
  // Within Start Update the sequence is already running; from the debug page it starts here.
  const bool standalone = !sequenceRunning_;
  if (standalone)
    beginSequence();
  ui->progressBar->setValue(0);

  if (cfSuccess == 0) {
    logMain(QStringLiteral("Clear Flash failed, Please Update again"));
    endSequence();
    return;
  }
  // Started from the debug page, the image is read here; within Start Update it was read
  // and checked before the BREAK.
  if (standalone && !loadImageForSequence()) {
    endSequence();
    return;
  }
  const QStringList blocks = image_.blocks();
  const int blockTotal = image_.blockTotal();

  logMain(QStringLiteral("Start Writing Flash"));
  int address = 0;
  int blockIndex = -1;
  int resendCounter = 0;
  bool blocksDone = true;
  for (const QString &block : blocks) {
    if (sequenceStopped() || !portShownOpen()) {
      blocksDone = false;
      break;
    }
    const QString addressText = QString::asprintf("%04x", address);
    const QString frameText = BuildFrame(QStringLiteral("04") + addressText.mid(2, 2) + addressText.left(2) +
                                         QStringLiteral("00003B") + block);
    const QByteArray frame = frameBytes(frameText);
    appendLine(ui->textEdit2, frameText + QStringLiteral(" Sending\n"));

    wrSuccess = 0;
    writeFrame(frame);
    if (blockTotal != 0)
      ui->progressBar->setValue((blockIndex == -1 ? 0 : blockIndex * 100) / blockTotal);
    waitBytesWritten();

    int polls = 0;
    bool acknowledged = false;
    while (!acknowledged) {
      if (!DelayMs(t.pollMs))
        break;
      if (wrSuccess == 1) {
        appendLine(ui->textEdit2,
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                       QStringLiteral("Write success\n"));
        acknowledged = true;
        break;
      }
      if (++polls > t.blockPollsPerResend) {
        writeFrame(frame);
        waitBytesWritten();
        appendLine(ui->textEdit2, frameText + QStringLiteral("正在重复发送") +
                                      QString::number(resendCounter / 10) + QStringLiteral("次\n"));
        resendCounter += 10;
        polls = 0;
        if (resendCounter > t.blockGiveUp) {
          logMain(QStringLiteral("Write Overtime"));
          break;
        }
      }
    }
    if (!acknowledged) {
      blocksDone = false;
      break;
    }
    ++blockIndex;
    address += 0xEC0;
  }

  if (!blocksDone) {
    // Without every block the entry page stays erased: the boot loader keeps control.
    logMain(QStringLiteral("Update failed, application not started"));
    endSequence();
    return;
  }

  wrSuccess = 0;
  const QByteArray entryPage = frameBytes(BuildFrame(bootframe::entryPagePayloadPrefix() + image_.entry()));
  bool entryWritten = false;
  for (int i = 0; i < 5 && !entryWritten; ++i) {
    if (sequenceStopped())
      break;
    writeFrame(entryPage);
    if (!DelayMs(t.entryPageWaitMs))
      break;
    entryWritten = wrSuccess == 1;
  }
  if (!entryWritten) {
    logMain(QStringLiteral("Write entry page failed"));
    endSequence();
    return;
  }

  ui->progressBar->setValue(100);
  logMain(QStringLiteral("update finish，exit BootLoader"));
  const QByteArray run = frameBytes(QString::fromLatin1(bootframe::kRunApplication));
  writeFrame(run);
  if (DelayMs(t.runGapMs))
    writeFrame(run);
  endSequence();
}

// One sequence at a time: a click while one runs is ignored (the buttons are disabled then).
void MainWindow::on_TestButton_clicked() {
  if (!sequenceRunning_)
    Updatedata();
}

void MainWindow::on_TestButton_2_clicked() {
  if (!sequenceRunning_)
    Updatedata();
}
