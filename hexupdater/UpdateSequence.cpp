/*
 * Runs the boot-loader update as a chain of steps. Each step sends a frame, sets a deadline
 * through waitFor and returns. A later tick calls advance for each passed deadline, and advance
 * picks the next step from the reply flags that judgeChunk set. Every effect goes into the
 * caller's action list instead of being done here, and each stop or failure path ends in finish.
 */
#include "UpdateSequence.h"

#include "BootFrame.h"

#include <algorithm>

using Kind = SequenceAction::Kind;

namespace {
QByteArray frameBytes(const QString &frameText) {
  QByteArray bytes;
  bootframe::stringToHex(frameText, bytes);
  return bytes;
}
} // namespace

UpdateSequence::UpdateSequence(SequenceTimings timings) : t_(timings) {}

void UpdateSequence::send(SequenceActions &out, const QByteArray &bytes, bool waitWritten,
                          bool reportUnwritten) {
  // Marks that the next waitFor follows a frame, so written can push that wait's deadline back.
  sentSinceWait_ = true;
  SequenceAction a{Kind::Send};
  a.bytes = bytes;
  a.waitWritten = waitWritten;
  a.reportUnwritten = reportUnwritten;
  out.push_back(a);
}

void UpdateSequence::log(SequenceActions &out, Kind kind, const QString &text, bool stamped) {
  SequenceAction a{kind};
  a.text = text;
  a.stamped = stamped;
  out.push_back(a);
}

void UpdateSequence::progress(SequenceActions &out, int value) {
  SequenceAction a{Kind::Progress};
  a.value = value;
  out.push_back(a);
}

void UpdateSequence::received(const QByteArray &bytes, qint64 nowMs) {
  if (bytes.isEmpty())
    return;
  // The quiet-gap clock restarts even for bytes dropped at the limit: with 4000 bytes buffered, a
  // 200-byte chunk adds 96 and the rest is lost.
  rxLastMs_ = nowMs;
  // Bounded: a chunk this long is no reply and matches nothing anyway.
  const int room = kRxBufferLimit - rxBuffer_.size();
  if (room > 0)
    rxBuffer_.append(bytes.left(room));
}

qint64 UpdateSequence::nextDueMs() const {
  // The earlier of the two deadlines: bytes last seen at 1000 with a 20 ms gap and a step due at
  // 1050 give 1020. An empty buffer with an Idle machine gives -1.
  qint64 due = -1;
  if (!rxBuffer_.isEmpty())
    due = rxLastMs_ + t_.rxGapMs;
  if (step_ != Step::Idle && (due < 0 || dueMs_ < due))
    due = dueMs_;
  return due;
}

void UpdateSequence::tick(qint64 nowMs, SequenceActions &out) {
  // A reply due at the same tick as a wait's end counts for that wait.
  if (!rxBuffer_.isEmpty() && nowMs - rxLastMs_ >= t_.rxGapMs)
    judgeChunk(out);
  // advance either sets a deadline from nowMs or finishes, so the loop ends. When stopped, every
  // step goes straight to finish (Break through afterBreak), so one tick ends a stopped run.
  while (step_ != Step::Idle && (stopped() || nowMs >= dueMs_))
    advance(nowMs, out);
}

void UpdateSequence::stop(qint64 nowMs, SequenceActions &out) {
  stopFlag_ = true;
  tick(nowMs, out);
}

void UpdateSequence::cancel(qint64 nowMs, SequenceActions &out) {
  if (!running())
    return;
  // Unlike stopFlag_, cancelled_ is reset by the next start, so only this run ends.
  cancelled_ = true;
  tick(nowMs, out);
}

// One chunk, judged whole: exactly one known reply raises its flag.
void UpdateSequence::judgeChunk(SequenceActions &out) {
  // The whole buffer is taken and cleared before matching, so later bytes start a new chunk.
  const QByteArray chunk = rxBuffer_;
  rxBuffer_.clear();
  log(out, Kind::LogReceived, bootframe::toHexText(chunk));
  switch (bootframe::matchReply(chunk)) {
  case bootframe::Reply::WriteAck:
    wrSuccess_ = 1;
    log(out, Kind::LogReceived, QStringLiteral("BMS wr success"));
    break;
  case bootframe::Reply::EraseAck:
    cfSuccess_ = 1;
    log(out, Kind::LogReceived, QStringLiteral("BMS cf success"));
    break;
  case bootframe::Reply::DeviceId:
    rfSuccess_ = 1;
    log(out, Kind::LogReceived, QStringLiteral("BMS RF success"));
    break;
  case bootframe::Reply::None:
    break;
  }
}

void UpdateSequence::waitFor(Step step, int ms, qint64 nowMs) {
  step_ = step;
  dueMs_ = nowMs + ms;
  // A frame sent at 1000 and a 50 ms wait give a due of 1050; if written then reports 1030, the
  // due becomes 1080. A wait set with no frame since the last one ignores written.
  waitAfterSendMs_ = sentSinceWait_ ? ms : 0;
  sentSinceWait_ = false;
}

void UpdateSequence::written(qint64 nowMs) {
  if (step_ != Step::Idle && waitAfterSendMs_ > 0)
    dueMs_ = std::max(dueMs_, nowMs + waitAfterSendMs_);
}

bool UpdateSequence::start(Mode mode, const HexImage &image, int breakSeconds, qint64 nowMs,
                           SequenceActions &out) {
  if (running())
    return false;
  cancelled_ = false;
  sentSinceWait_ = false;
  mode_ = mode;
  image_ = image;
  // Running from here on: until a wait is set, the steps below still belong to this run.
  step_ = Step::Break;
  dueMs_ = nowMs;
  // WriteOnly skips the flush, BREAK and erase, and goes on only if cfSuccess_ still holds 1 from
  // earlier, because beginWrite refuses on 0.
  if (mode == Mode::WriteOnly) {
    beginWrite(nowMs, out);
    return true;
  }
  log(out, Kind::LogMain, QStringLiteral(" "));
  log(out, Kind::LogMain, QStringLiteral("/*****************Start Update*****************/"));
  rfSuccess_ = 0;
  // The image is checked once, before the BREAK; erase and write both use this copy.
  const QString reason = image_.check();
  if (!reason.isEmpty()) {
    log(out, Kind::LogMain, QStringLiteral("Image refused: ") + reason);
    finish(out);
    return true;
  }
  // BREAK for the seconds in DelayBox brings up the boot loader; it is released even when
  // the run ends meanwhile.
  out.push_back(SequenceAction{Kind::Flush});
  SequenceAction on{Kind::Break};
  on.on = true;
  out.push_back(on);
  breakSeconds_ = breakSeconds;
  breakDone_ = 0;
  // With 3 seconds: this wait, then advance counts breakDone_ to 1 and 2 with a new wait each, and
  // at 3 calls afterBreak, so BREAK lasts three breakSecondMs. Zero or fewer seconds turn BREAK on
  // and off in the same call.
  if (breakSeconds_ > 0)
    waitFor(Step::Break, t_.breakSecondMs, nowMs);
  else
    afterBreak(nowMs, out);
  return true;
}

// A passed wait (or the run stopped during it): what comes next.
void UpdateSequence::advance(qint64 nowMs, SequenceActions &out) {
  switch (step_) {
  case Step::Idle:
    return;
  case Step::Break:
    if (!stopped() && ++breakDone_ < breakSeconds_)
      waitFor(Step::Break, t_.breakSecondMs, nowMs);
    else
      afterBreak(nowMs, out);
    return;
  case Step::AfterInfo:
    if (stopped())
      return finish(out);
    log(out, Kind::LogMain, QStringLiteral("Reading FLASH information"));
    readSends_ = 0;
    sendReadFlash(nowMs, out);
    return;
  case Step::ReadFlash:
    if (stopped())
      return finish(out);
    // At most three device-id reads; clearFlash then uses rfSuccess_ to decide whether the erase
    // starts.
    if (rfSuccess_ == 1 || readSends_ >= 3)
      clearFlash(nowMs, out);
    else
      sendReadFlash(nowMs, out);
    return;
  case Step::EntryEraseFirst:
  case Step::EntryEraseResend:
    if (stopped())
      return finish(out);
    // The first erase plus at most six resends, seven frames in all. Without an acknowledgement,
    // afterClear reaches beginWrite, which sees cfSuccess_ 0 and reports the failed clear.
    if (cfSuccess_ == 0 && entryEraseResends_ < 6) {
      ++entryEraseResends_;
      send(out, frame_);
      waitFor(Step::EntryEraseResend, t_.entryEraseResendMs, nowMs);
      return;
    }
    if (cfSuccess_ == 0)
      return afterClear(nowMs, out); // the erase failed
    // Each entry-erase resend adds one to the first row's give-up counter; later rows start from
    // 0.
    eraseCounter_ = entryEraseResends_;
    // Rows count down to 0: 100 erase lines give row 6, so rows 6 through 0 are erased.
    row_ = image_.eraseLineCount() / 16;
    nextRow(nowMs, out);
    return;
  case Step::RowPoll:
    if (stopped())
      return finish(out);
    if (cfSuccess_ == 1) {
      eraseCounter_ = 0;
      --row_;
      return nextRow(nowMs, out);
    }
    // A resend comes once polls_ exceeds erasePollsPerResend, so every fourth poll when that is 3.
    // Each resend adds 10 to the counter checked against eraseGiveUp.
    if (++polls_ > t_.erasePollsPerResend) {
      send(out, frame_, true, true);
      eraseCounter_ += 10;
      polls_ = 0;
      if (eraseCounter_ > t_.eraseGiveUp) {
        // Given up: the next row finds cfSuccess 0 and ends the erase.
        --row_;
        return nextRow(nowMs, out);
      }
    }
    waitFor(Step::RowPoll, t_.pollMs, nowMs);
    return;
  case Step::BlockPoll:
    if (stopped())
      return blocksFailed(out);
    if (wrSuccess_ == 1) {
      log(out, Kind::LogSent, QStringLiteral("Write success\n"), true);
      ++blockIndex_;
      address_ += 0xEC0;
      ++nextBlock_;
      return sendBlock(nowMs, out);
    }
    // blockResends_ is reset only in beginWrite, so blockGiveUp bounds the resends of the whole
    // write, not of one block. The log shows the count before this resend, starting at 0.
    if (++polls_ > t_.blockPollsPerResend) {
      send(out, frame_, true);
      log(out, Kind::LogSent,
          frameText_ + QStringLiteral("正在重复发送") + QString::number(blockResends_ / 10) +
              QStringLiteral("次\n"));
      blockResends_ += 10;
      polls_ = 0;
      if (blockResends_ > t_.blockGiveUp) {
        log(out, Kind::LogMain, QStringLiteral("Write Overtime"));
        return blocksFailed(out);
      }
    }
    waitFor(Step::BlockPoll, t_.pollMs, nowMs);
    return;
  case Step::EntryPage:
    if (stopped())
      return entryPageFailed(out);
    if (wrSuccess_ == 1)
      return runApplication(nowMs, out);
    // At most five sends. wrSuccess_ is cleared only before the first, so an acknowledgement to
    // any of them counts.
    if (entrySends_ < 5)
      return sendEntryPage(nowMs, out);
    return entryPageFailed(out);
  case Step::RunGap:
    if (!stopped())
      send(out, frameBytes(QString::fromLatin1(bootframe::kRunApplication)));
    finish(out);
    return;
  }
}

void UpdateSequence::afterBreak(qint64 nowMs, SequenceActions &out) {
  SequenceAction off{Kind::Break};
  off.on = false;
  out.push_back(off);
  if (stopped())
    return finish(out);
  // Loading the boot loader: its information request, whose answer is only logged.
  rfSuccess_ = 0;
  log(out, Kind::LogMain, QStringLiteral("Loading Bootloader"));
  const QByteArray info = frameBytes(QString::fromLatin1(bootframe::kBootloaderInfo));
  send(out, info);
  log(out, Kind::LogSent, bootframe::toHexText(info));
  waitFor(Step::AfterInfo, t_.afterInfoMs, nowMs);
}

void UpdateSequence::sendReadFlash(qint64 nowMs, SequenceActions &out) {
  ++readSends_;
  send(out, frameBytes(QString::fromLatin1(bootframe::kReadFlash)));
  waitFor(Step::ReadFlash, t_.readFlashWaitMs, nowMs);
}

void UpdateSequence::clearFlash(qint64 nowMs, SequenceActions &out) {
  cfSuccess_ = 0;
  // Without a device id the erase is not tried: afterClear reaches beginWrite with cfSuccess_ 0,
  // which also logs the clear failure.
  if (rfSuccess_ == 0) {
    log(out, Kind::LogMain, QStringLiteral("Initialization failed, please check BMS connection"));
    return afterClear(nowMs, out);
  }
  log(out, Kind::LogMain, QStringLiteral("Start Erasing Flash"));
  // The entry page goes first, so a cut update never leaves a jump into half an image.
  frame_ = frameBytes(QString::fromLatin1(bootframe::kEraseEntryPage));
  entryEraseResends_ = 0;
  send(out, frame_);
  waitFor(Step::EntryEraseFirst, t_.entryEraseFirstMs, nowMs);
}

void UpdateSequence::nextRow(qint64 nowMs, SequenceActions &out) {
  // Ends the erase after row 0, and also when the previous row went unacknowledged, which reaches
  // beginWrite with cfSuccess_ 0.
  if (row_ < 0 || cfSuccess_ != 1)
    return afterClear(nowMs, out);
  frame_ = frameBytes(bootframe::buildFrame(QStringLiteral("0340") + QString::asprintf("%02x", row_) +
                                            QStringLiteral("000004")));
  cfSuccess_ = 0;
  send(out, frame_, true);
  polls_ = 0;
  waitFor(Step::RowPoll, t_.pollMs, nowMs);
}

void UpdateSequence::afterClear(qint64 nowMs, SequenceActions &out) {
  if (stopped())
    return finish(out);
  beginWrite(nowMs, out);
}

void UpdateSequence::beginWrite(qint64 nowMs, SequenceActions &out) {
  progress(out, 0);
  if (cfSuccess_ == 0) {
    log(out, Kind::LogMain, QStringLiteral("Clear Flash failed, Please Update again"));
    return finish(out);
  }
  // From the debug page the image is checked here; within Start Update it was checked before
  // the BREAK.
  if (mode_ == Mode::WriteOnly) {
    const QString reason = image_.check();
    if (!reason.isEmpty()) {
      log(out, Kind::LogMain, QStringLiteral("Image refused: ") + reason);
      return finish(out);
    }
  }
  blocks_ = image_.blocks();
  blockTotal_ = image_.blockTotal();
  log(out, Kind::LogMain, QStringLiteral("Start Writing Flash"));
  address_ = 0;
  blockIndex_ = -1;
  blockResends_ = 0;
  nextBlock_ = 0;
  sendBlock(nowMs, out);
}

void UpdateSequence::sendBlock(qint64 nowMs, SequenceActions &out) {
  if (nextBlock_ >= blocks_.size())
    return beginEntryPage(nowMs, out);
  // Reached only while blocks remain, so once all blocks are acknowledged the entry page is still
  // attempted even on a closed port.
  if (stopped() || !portOpen_)
    return blocksFailed(out);
  const QString addressText = QString::asprintf("%04x", address_);
  // The address goes in low byte first: 0x1D80 formats as "1d80" and enters the frame as "801d".
  frameText_ = bootframe::buildFrame(QStringLiteral("04") + addressText.mid(2, 2) + addressText.left(2) +
                                     QStringLiteral("00003B") + blocks_.at(nextBlock_));
  frame_ = frameBytes(frameText_);
  log(out, Kind::LogSent, frameText_ + QStringLiteral(" Sending\n"));
  wrSuccess_ = 0;
  send(out, frame_, true);
  // With 50 blocks, sending the twelfth (blockIndex_ 10) shows 20; the first two blocks both show
  // 0.
  if (blockTotal_ != 0)
    progress(out, (blockIndex_ == -1 ? 0 : blockIndex_ * 100) / blockTotal_);
  polls_ = 0;
  waitFor(Step::BlockPoll, t_.pollMs, nowMs);
}

void UpdateSequence::blocksFailed(SequenceActions &out) {
  // Without every block the entry page stays erased: the boot loader keeps control.
  log(out, Kind::LogMain, QStringLiteral("Update failed, application not started"));
  finish(out);
}

void UpdateSequence::beginEntryPage(qint64 nowMs, SequenceActions &out) {
  wrSuccess_ = 0;
  frame_ = frameBytes(bootframe::buildFrame(bootframe::entryPagePayloadPrefix() + image_.entry()));
  entrySends_ = 0;
  sendEntryPage(nowMs, out);
}

void UpdateSequence::sendEntryPage(qint64 nowMs, SequenceActions &out) {
  ++entrySends_;
  send(out, frame_);
  waitFor(Step::EntryPage, t_.entryPageWaitMs, nowMs);
}

void UpdateSequence::entryPageFailed(SequenceActions &out) {
  log(out, Kind::LogMain, QStringLiteral("Write entry page failed"));
  finish(out);
}

void UpdateSequence::runApplication(qint64 nowMs, SequenceActions &out) {
  progress(out, 100);
  log(out, Kind::LogMain, QStringLiteral("update finish，exit BootLoader"));
  // The run command is sent here and again after runGapMs, unless the run is stopped in between.
  send(out, frameBytes(QString::fromLatin1(bootframe::kRunApplication)));
  waitFor(Step::RunGap, t_.runGapMs, nowMs);
}

void UpdateSequence::finish(SequenceActions &out) {
  step_ = Step::Idle;
  out.push_back(SequenceAction{Kind::Finished});
}
