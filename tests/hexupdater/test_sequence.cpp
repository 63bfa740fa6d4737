// The whole update over a pseudo-terminal to the simulated PIC boot loader: BREAK, device
// check, erase, blocks, entry page and run, and the ways it fails.
#include "PicBootSim.h"
#include "PtyPair.h"
#include "support_keltro.h"

#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {
const QByteArray kJump = QByteArray::fromHex("01EF7EF0");

class SequenceTest : public ::testing::Test {
protected:
  PtyPair pty;
  TestEnv env;
  std::unique_ptr<PicBootSim> sim;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    env.ports = QStringList{QString::fromStdString(pty.slavePath())};
  }
  KeltroForm ui() { return KeltroForm(*window); }

  // A boot loader that behaves so, in step with the window's port: each frame the window writes
  // is dealt with (answered, dropped or refused) before the window goes on, so on a loaded
  // machine a reply is never late for the window's short waits, and a dropped reply is the only
  // reply the window misses.
  void attachDevice(PicBootSim::Behaviour behaviour) {
    sim = std::make_unique<PicBootSim>(pty, behaviour);
    env.log->bytesWritten = 0;
    // Once a test has taken the device away there is nothing to keep in step with.
    env.log->inStep = [this](qint64 written, int waitMs) {
      return !sim || sim->waitForBytesSettled(static_cast<uint64_t>(written), waitMs);
    };
  }
  // A window with the port open and `hex` chosen, talking to a boot loader that behaves so.
  void prepare(const QString &hex, PicBootSim::Behaviour behaviour = {}) {
    attachDevice(behaviour);
    window = std::make_unique<MainWindow>(nullptr, env.make());
    env.dialogAnswers->append(hex);
    ui().importButton->click();
    ui().openButton->click();
    ASSERT_EQ(ui().openButton->text(), "Close Comport");
    ASSERT_TRUE(ui().updateButton->isEnabled());
  }
  // Runs Start Update; `during` is called every 5 ms while it runs.
  void runUpdate(std::function<void()> during = {}) {
    QTimer ticker;
    if (during) {
      QObject::connect(&ticker, &QTimer::timeout, during);
      ticker.start(5);
    }
    ui().updateButton->click();
    waitForEnd();
    ticker.stop();
  }
  // The sequence runs from the event loop; bounded, so a sequence that never ends fails.
  void waitForEnd() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->sequenceRunning(); }, 120000)) << "the sequence hangs";
  }
  QString makeHex(const QString &name, const QByteArray &program, const QStringList &extra = {}) {
    const QString bin = env.path(name + ".bin"), hex = env.path(name);
    writeFile(bin, program);
    EXPECT_TRUE(srecBinToHex(bin, hex, extra));
    return hex;
  }
  QStringList mainLog() { return paneLines(ui().textEdit); }
  QString sentLog() { return ui().textEdit2->toPlainText(); }

  // Block writes as the device received them, each checked to sit at its block address.
  QByteArray deviceBlocks() {
    QByteArray out;
    for (const auto &wr : sim->writes()) {
      if (wr.address == 0xFBC0)
        continue;
      EXPECT_EQ(wr.address, static_cast<uint32_t>(out.size())) << "block out of place";
      EXPECT_EQ(wr.blocks, 59);
      out.append(reinterpret_cast<const char *>(wr.data.data()), static_cast<int>(wr.data.size()));
    }
    return out;
  }
  QByteArray expectedBlocks(const QString &hex, int blocks) {
    QByteArray expected = srecHexToBin(hex, blocks * 3776);
    expected.replace(0, 4, kJump);
    return expected;
  }
  std::vector<PicBootSim::Write> entryPageWrites() {
    std::vector<PicBootSim::Write> out;
    for (const auto &wr : sim->writes())
      if (wr.address == 0xFBC0)
        out.push_back(wr);
    return out;
  }
};

QByteArray fillerProgram(int bytes, int fillTo) {
  QByteArray p = randomProgram(bytes);
  return p + QByteArray(fillTo - bytes, '\xFF');
}
} // namespace

TEST_F(SequenceTest, WritesThreeHundredRecordImage) {
  env.timings.breakSecondMs = 5;
  const QString hex = makeHex("p300.hex", fillerProgram(300 * 16, 0x1400));
  prepare(hex);
  std::vector<int> progress;
  QObject::connect(ui().progressBar, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
  runUpdate();

  EXPECT_EQ(mainLog(), (QStringList{"Instructions:", "Click Import File to import the HEX file.",
                                    "Select the serial port and open the Comport.",
                                    "After the above process is ready, click start update.", "", " ",
                                    "/*****************Start Update*****************/", "Loading Bootloader",
                                    "Reading FLASH information", "Start Erasing Flash", "Start Writing Flash",
                                    "update finish，exit BootLoader"}));
  // BREAK for the 20 seconds of DelayBox, after a flush, before any frame.
  const qint64 on = env.log->firstAt("break on"), off = env.log->firstAt("break off");
  ASSERT_GE(on, 0);
  EXPECT_GE(env.log->firstAt("break on"), env.log->firstAt("flush"));
  EXPECT_GE(off - on, 20 * 5);
  EXPECT_GE(env.log->firstAt("write"), off);

  // Entry page erased first, then rows 0x12 down to 0x00.
  const auto erases = sim->erases();
  ASSERT_EQ(erases.size(), 20u);
  EXPECT_EQ(erases[0].address, 0xFBC0u);
  EXPECT_EQ(erases[0].pages, 1);
  for (int row = 0x12; row >= 0; --row) {
    EXPECT_EQ(erases[1 + 0x12 - row].address, static_cast<uint32_t>(row << 8 | 0x40));
    EXPECT_EQ(erases[1 + 0x12 - row].pages, 4);
  }
  // Two blocks equal to srec_cat's filled image with the jump patched in; entry page last.
  EXPECT_EQ(deviceBlocks(), expectedBlocks(hex, 2));
  const auto writes = sim->writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes.back().address, 0xFBC0u);
  const QByteArray program = randomProgram(300 * 16);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(writes.back().data.data()), 64),
            QByteArray(60, '\xFF') + program.left(4));
  EXPECT_EQ(sim->runCount(), 2);
  EXPECT_EQ(sim->commands().front(), 0x00);
  EXPECT_EQ(sim->commands().back(), 0x08);
  EXPECT_EQ(sim->badFrames(), 0);
  // Progress 0 for both blocks, 100 after the entry page.
  EXPECT_EQ(progress, std::vector<int>{100});
  EXPECT_TRUE(ui().updateButton->isEnabled());
  EXPECT_TRUE(ui().TestButton->isEnabled());
  // Sent-data pane: the info frame, then per block its frame and its acknowledgement, each
  // entry followed by an empty line.
  const QStringList sent = paneLines(ui().textEdit2);
  ASSERT_EQ(sent.size(), 9);
  EXPECT_EQ(sent[0], "0f0f00000004");
  for (int block = 0; block < 2; ++block) {
    EXPECT_TRUE(sent[1 + 4 * block].startsWith("0F0F0504")) << block;
    EXPECT_TRUE(sent[1 + 4 * block].endsWith(" Sending")) << block;
    EXPECT_EQ(sent[2 + 4 * block], "");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}Write success$")
                    .match(sent[3 + 4 * block])
                    .hasMatch())
        << sent[3 + 4 * block];
    EXPECT_EQ(sent[4 + 4 * block], "");
  }

  window->resize(800, 450);
  window->show();
  QTest::qWait(20);
  screenshot(window.get(), "keltro_after_update.png");
}

TEST_F(SequenceTest, ImageVariantsArriveIntact) {
  QByteArray top = fillerProgram(0x400, 0xFC00);
  top.replace(0xFBFC, 4, QByteArray::fromHex("EF40F000"));
  const struct {
    const char *name;
    QByteArray program;
    int blocks;
    QByteArray entry;
    PicBootSim::Behaviour behaviour;
  } cases[] = {
      {"ends inside a block", randomProgram(300 * 16), 2, randomProgram(4), {}},
      {"exact block boundary", randomProgram(472 * 16), 2, randomProgram(4), {}},
      {"entry only at 0xFBF0", top, 1, QByteArray::fromHex("EF40F000"), {}},
      {"slow device, replies without 0F 0F", randomProgram(300 * 16), 2, randomProgram(4),
       [] {
         PicBootSim::Behaviour b;
         b.replyDelayMs = 50;
         b.leadingStx = false;
         return b;
       }()},
      {"1 ms device", randomProgram(300 * 16), 2, randomProgram(4),
       [] {
         PicBootSim::Behaviour b;
         b.replyDelayMs = 1;
         return b;
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString hex = makeHex(QString(c.name).replace(' ', '_') + ".hex", c.program);
    prepare(hex, c.behaviour);
    runUpdate();
    EXPECT_EQ(mainLog().last(), "update finish，exit BootLoader");
    EXPECT_EQ(deviceBlocks(), expectedBlocks(hex, c.blocks));
    const auto entry = entryPageWrites();
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(entry[0].data.data()), 64),
              QByteArray(60, '\xFF') + c.entry);
    EXPECT_EQ(sim->runCount(), 2);
    EXPECT_FALSE(sentLog().contains("正在重复发送"));
    window.reset();
    sim.reset();
  }
}

TEST_F(SequenceTest, RefusedImagesSendNothing) {
  const QString good = makeHex("good.hex", randomProgram(300 * 16));
  const QStringList lines = readLines(good);
  auto variant = [&](const QString &name, QStringList l) {
    writeLines(env.path(name), l);
    return env.path(name);
  };
  QStringList badChecksum = lines, swapped = lines, gap = lines, shortRecord = lines, eeprom = lines,
              afterEnd = readLines(makeHex("filled.hex", fillerProgram(300 * 16, 0x1400)));
  badChecksum[4].replace(badChecksum[4].size() - 2, 2, "00");
  swapped.swapItemsAt(3, 4);
  gap.removeAt(100);
  shortRecord[2] = hexRecord(0x10, 0, QByteArray::fromHex("0001020304050607"));
  eeprom.insert(eeprom.size() - 1, ":0200000400F00A");
  eeprom.insert(eeprom.size() - 1, ":10000000000102030405060708090A0B0C0D0E0F78");
  afterEnd.insert(afterEnd.size() - 1, ":10140000000102030405060708090A0B0C0D0E0F64");
  const QString gone = variant("gone.hex", lines);
  QStringList moved = lines; // other readers stop at the end-of-file record on line 151
  moved.insert(150, ":00000001FF");

  const struct {
    const char *name;
    QString path;
    const char *reason;
    bool deleteAfterChoosing;
  } cases[] = {
      {"bad checksum", variant("sum.hex", badChecksum), "line 5 is not a well-formed record", false},
      {"records out of order", variant("swap.hex", swapped), "would be written at", false},
      {"gap", variant("gap.hex", gap), "would be written at", false},
      {"short record", variant("short.hex", shortRecord), "8-byte data record at 0x0010", false},
      {"EEPROM data", variant("eeprom.hex", eeprom), "extended address", false},
      {"data after the first all-0xFF record", variant("after.hex", afterEnd), "after the end of the program",
       false},
      {"too large", makeHex("large.hex", randomProgram(17 * 3776 + 16)), "reaches the entry page", false},
      {"no entry", variant("empty.hex", {":020000040000FA", ":020000040000FA", ":00000001FF"}), "no entry",
       false},
      {"file gone", gone, "cannot read", true},
      {"data after the end-of-file record", variant("moved.hex", moved),
       "line 152: record after the end-of-file record on line 151", false},
      {"cut short before its end-of-file record", variant("cut.hex", lines.mid(0, lines.size() - 1)),
       "no end-of-file record", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    *env.log = LinkLog();
    prepare(c.path);
    if (c.deleteAfterChoosing)
      QFile::remove(c.path);
    runUpdate();
    EXPECT_TRUE(mainLog().last().startsWith("Image refused: ")) << mainLog().last();
    EXPECT_TRUE(mainLog().last().contains(c.reason)) << mainLog().last();
    EXPECT_EQ(env.log->count("break"), 0);
    EXPECT_EQ(env.log->count("write"), 0);
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_TRUE(ui().updateButton->isEnabled());
    window.reset();
    sim.reset();
  }
}

TEST_F(SequenceTest, UnrecognisedDeviceRepliesFailInitialisation) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  auto behaviour = [](std::function<void(PicBootSim::Behaviour &)> f) {
    PicBootSim::Behaviour b;
    f(b);
    return b;
  };
  const struct {
    const char *name;
    PicBootSim::Behaviour behaviour;
  } cases[] = {
      {"silent", behaviour([](auto &b) {
         b.silentCommands = {0x00, 0x01, 0x03, 0x04};
       })},
      {"other device", behaviour([](auto &b) { b.deviceId[1] = 0x53; })},
      {"junk before reply", behaviour([](auto &b) { b.junkPrefix = {0x55}; })},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    prepare(hex, c.behaviour);
    runUpdate();
    const QStringList log = mainLog();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], "Initialization failed, please check BMS connection");
    EXPECT_EQ(log.last(), "Clear Flash failed, Please Update again");
    const std::vector<uint8_t> commands = sim->commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x01), 3);
    EXPECT_TRUE(sim->erases().empty());
    EXPECT_TRUE(sim->writes().empty());
    EXPECT_EQ(sim->runCount(), 0);
    EXPECT_TRUE(ui().updateButton->isEnabled());
    window.reset();
    sim.reset();
  }
}

TEST_F(SequenceTest, SecondUpdateNeedsTheDeviceAgain) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  prepare(hex);
  runUpdate();
  ASSERT_EQ(mainLog().last(), "update finish，exit BootLoader");
  // The device no longer answers: nothing of the first run's success carries over.
  PicBootSim::Behaviour silent;
  silent.silentCommands = {0x00, 0x01, 0x03, 0x04};
  sim.reset();
  attachDevice(silent);
  runUpdate();
  EXPECT_EQ(mainLog().last(), "Clear Flash failed, Please Update again");
  EXPECT_TRUE(sim->erases().empty());
  EXPECT_TRUE(sim->writes().empty());
}

TEST_F(SequenceTest, EraseGivenUpWritesNothing) {
  env.timings.erasePollsPerResend = 10;
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  std::set<int> entryPageLost, secondRowLost;
  for (int n = 1; n <= 7; ++n)
    entryPageLost.insert(n);
  for (int n = 3; n <= 40; ++n)
    secondRowLost.insert(n);
  const struct {
    const char *name;
    std::set<int> dropped;
    uint32_t lastEraseAddress;
    long framesAtLast; // first send and resends of the erase given up
  } cases[] = {
      {"entry page: first send and 6 resends", entryPageLost, 0xFBC0, 7},
      {"row 0x11: first send and 20 resends", secondRowLost, 0x1140, 21},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PicBootSim::Behaviour b;
    b.drop[0x03] = c.dropped;
    prepare(hex, b);
    runUpdate();
    EXPECT_EQ(mainLog().last(), "Clear Flash failed, Please Update again");
    const auto erases = sim->erases();
    ASSERT_FALSE(erases.empty());
    EXPECT_EQ(erases.back().address, c.lastEraseAddress);
    EXPECT_EQ(std::count_if(erases.begin(), erases.end(),
                            [&](const PicBootSim::Erase &e) { return e.address == c.lastEraseAddress; }),
              c.framesAtLast);
    EXPECT_TRUE(sim->writes().empty());
    EXPECT_TRUE(ui().updateButton->isEnabled());
    window.reset();
    sim.reset();
  }
}

TEST_F(SequenceTest, DroppedAcknowledgementsAreResent) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  PicBootSim::Behaviour b;
  b.drop[0x03] = {3}; // the second row's erase
  b.drop[0x04] = {1}; // the first block
  prepare(hex, b);
  runUpdate();
  EXPECT_EQ(mainLog().last(), "update finish，exit BootLoader");
  EXPECT_EQ(sim->erases().size(), 21u);
  EXPECT_EQ(sim->erases()[2].address, sim->erases()[3].address);
  const QString firstBlockFrame = sentLog().section('\n', 1, 1).section(' ', 0, 0);
  EXPECT_TRUE(sentLog().contains(firstBlockFrame + "正在重复发送0次")) << sentLog().left(200);
  EXPECT_EQ(sim->writes().size(), 4u);
  EXPECT_EQ(sim->writes()[0].data, sim->writes()[1].data);
  EXPECT_EQ(sim->runCount(), 2);
}

TEST_F(SequenceTest, SixthResendOfRunEndsWithWriteOvertime) {
  // Two resends on block 0, four on block 1: the sixth of the run ends the write phase.
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  PicBootSim::Behaviour b;
  b.drop[0x04] = {1, 2, 4, 5, 6, 7};
  prepare(hex, b);
  runUpdate();
  const QStringList log = mainLog();
  EXPECT_EQ(log[log.size() - 2], "Write Overtime");
  EXPECT_EQ(log.last(), "Update failed, application not started");
  for (int n = 0; n < 6; ++n)
    EXPECT_TRUE(sentLog().contains(QString("正在重复发送%1次").arg(n))) << n;
  EXPECT_FALSE(sentLog().contains("正在重复发送6次"));
  EXPECT_TRUE(entryPageWrites().empty());
  EXPECT_EQ(sim->runCount(), 0);
  EXPECT_TRUE(ui().updateButton->isEnabled());
}

// A wait between two frames counts from the moment the first has left for the line, not from
// the step that wrote it: the resent entry-page erase (its first reply lost) and the second
// run command never follow the frame before sooner than their waits.
TEST_F(SequenceTest, WaitsBetweenFramesCountFromTheWrite) {
  env.timings.runGapMs = 60;
  PicBootSim::Behaviour b;
  b.drop[0x03] = {1};
  prepare(makeHex("p.hex", randomProgram(300 * 16)), b);
  runUpdate();
  ASSERT_EQ(sim->runCount(), 2);

  // Each write call, and when the last of the bytes written before the next call had left.
  std::vector<qint64> writeUs, leftUs;
  for (const LinkLog::Event &e : env.log->events) {
    if (e.what.startsWith("write ")) {
      writeUs.push_back(e.atUs);
      leftUs.push_back(-1);
    } else if (e.what.startsWith("left ") && !leftUs.empty()) {
      leftUs.back() = e.atUs;
    }
  }
  const std::vector<uint8_t> commands = sim->commands();
  ASSERT_EQ(commands.size(), writeUs.size()); // one frame per write, all of them good
  const size_t erase =
      static_cast<size_t>(std::find(commands.begin(), commands.end(), 0x03) - commands.begin());
  ASSERT_LT(erase + 1, commands.size());
  ASSERT_EQ(commands[erase + 1], 0x03);
  const size_t run = commands.size() - 2;
  ASSERT_EQ(commands[run], 0x08);
  const struct {
    const char *what;
    size_t first;
    int waitMs;
  } gaps[] = {
      {"entry-page erase, then its resend", erase, env.timings.entryEraseFirstMs},
      {"run command, then the second", run, env.timings.runGapMs},
  };
  for (const auto &g : gaps) {
    SCOPED_TRACE(g.what);
    ASSERT_GE(leftUs[g.first], writeUs[g.first]) << "the first frame never left";
    EXPECT_GE(writeUs[g.first + 1] - leftUs[g.first], qint64(g.waitMs) * 1000);
  }
}

TEST_F(SequenceTest, UnacknowledgedEntryPage) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  PicBootSim::Behaviour b;
  b.drop[0x04] = {3, 4, 5, 6, 7};
  prepare(hex, b);
  runUpdate();
  EXPECT_EQ(mainLog().last(), "Write entry page failed");
  EXPECT_EQ(entryPageWrites().size(), 5u);
  EXPECT_EQ(sim->runCount(), 0);
  EXPECT_LT(ui().progressBar->value(), 100);
}

TEST_F(SequenceTest, PortClosedWhileBlockWaits) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  PicBootSim::Behaviour b;
  b.silentCommands = {0x04};
  prepare(hex, b);
  bool closed = false;
  runUpdate([&] {
    if (!closed && !sim->writes().empty()) {
      closed = true;
      ui().openButton->click();
    }
  });
  ASSERT_TRUE(closed);
  const QStringList log = mainLog();
  EXPECT_EQ(log[log.size() - 2], "Write Overtime");
  EXPECT_EQ(log.last(), "Update failed, application not started");
  EXPECT_EQ(sentLog().count("正在重复发送"), 6);
  EXPECT_EQ(sim->writes().size(), 1u);
  EXPECT_EQ(sim->runCount(), 0);

  // The debug page's write with the port still closed, after the erase above succeeded,
  // leaves the block loop at once.
  ui().TestButton->click();
  waitForEnd();
  EXPECT_EQ(mainLog().mid(mainLog().size() - 2),
            (QStringList{"Start Writing Flash", "Update failed, application not started"}));
  EXPECT_EQ(sim->writes().size(), 1u);
}

TEST_F(SequenceTest, ClosingTheWindowStopsBeforeFurtherErase) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  prepare(hex);
  size_t erasesAtStop = 0;
  runUpdate([&] {
    if (!erasesAtStop && sim->erases().size() >= 3) {
      erasesAtStop = sim->erases().size();
      QMetaObject::invokeMethod(window.get(), "stopLoop");
    }
  });
  ASSERT_GT(erasesAtStop, 0u);
  EXPECT_LE(sim->erases().size(), erasesAtStop + 1); // at most the frame already on its way
  EXPECT_TRUE(sim->writes().empty());
  EXPECT_EQ(sim->runCount(), 0);
}

TEST_F(SequenceTest, ClosingTheWindowDuringBreakSendsNothing) {
  env.timings.breakSecondMs = 60000; // a BREAK that only the stop can end
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  prepare(hex);
  bool stopped = false;
  int offAtStop = -1;
  runUpdate([&] {
    if (env.log->count("break on") && !stopped) {
      stopped = true;
      QMetaObject::invokeMethod(window.get(), "stopLoop");
      offAtStop = env.log->count("break off");
    }
  });
  EXPECT_EQ(offAtStop, 1); // released within the stop itself
  EXPECT_EQ(env.log->count("break off"), 1);
  EXPECT_EQ(env.log->count("write"), 0);
  EXPECT_FALSE(window->sequenceRunning());
}

TEST_F(SequenceTest, OneImageAndOneSequenceWhateverIsClicked) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  const QString other = makeHex("other.hex", randomProgram(300 * 16, 99));
  prepare(hex);
  bool poked = false;
  bool startEnabledMeanwhile = false, testEnabledMeanwhile = false;
  runUpdate([&] {
    if (!poked && sim->erases().size() >= 2) {
      poked = true;
      // Overwrite the file and choose another one; reopen the port; press the debug write.
      QFile::remove(hex);
      QFile::copy(other, hex);
      env.dialogAnswers->append(other);
      ui().importButton->click();
      ui().openButton->click();
      ui().openButton->click();
      QMetaObject::invokeMethod(window.get(), "on_TestButton_clicked");
      startEnabledMeanwhile = ui().updateButton->isEnabled();
      testEnabledMeanwhile = ui().TestButton->isEnabled();
    }
  });
  ASSERT_TRUE(poked);
  EXPECT_FALSE(startEnabledMeanwhile);
  EXPECT_FALSE(testEnabledMeanwhile);
  EXPECT_EQ(mainLog().last(), "update finish，exit BootLoader");
  EXPECT_EQ(mainLog().count("Start Writing Flash"), 1);
  // The image read at the start went out, not the one chosen or written meanwhile.
  QByteArray expected = randomProgram(300 * 16) + QByteArray(2 * 3776 - 300 * 16, '\xFF');
  expected.replace(0, 4, kJump);
  EXPECT_EQ(deviceBlocks(), expected);
  EXPECT_EQ(env.log->liveLinks, 1);
  EXPECT_TRUE(ui().updateButton->isEnabled());
}

// Every row that a block writes program data into was erased first.
TEST_F(SequenceTest, LineThatIsNoRecordDoesNotShortenTheErase) {
  const QByteArray program = randomProgram(0x280);
  QStringList lines{hexRecord(0, 0, program.left(16)), "#########" + QString(32, 'F') + "##"};
  for (int address = 0x10; address < 0x280; address += 16)
    lines << hexRecord(address, 0, program.mid(address, 16));
  lines << ":00000001FF";
  const QString hex = env.path("comment.hex");
  ASSERT_TRUE(writeLines(hex, lines));
  prepare(hex);
  runUpdate();

  std::set<uint32_t> erasedRows;
  for (const auto &e : sim->erases())
    if (e.pages == 4)
      erasedRows.insert(e.address >> 8);
  const QByteArray written = deviceBlocks();
  for (int address = 0; address < written.size(); address += 16) {
    if (written.mid(address, 16) != QByteArray(16, '\xFF')) {
      EXPECT_TRUE(erasedRows.count(static_cast<uint32_t>(address) >> 8))
          << "row of 0x" << std::hex << address;
    }
  }
  EXPECT_EQ(written.left(0x280), kJump + program.mid(4));
  EXPECT_EQ(mainLog().last(), "update finish，exit BootLoader");
}

// The entry record at 0xFBF0 right after a program that ends inside a block: the entry comes
// from it, and the block goes out padded with 0xFF, nothing of the record in it.
TEST_F(SequenceTest, EntryRecordAfterAnUnfilledProgramUpdates) {
  const QString hex = makeHex("entry.hex", randomProgram(300 * 16));
  QStringList lines = readLines(hex);
  lines.insert(lines.size() - 1,
               hexRecord(0xFBF0, 0, QByteArray(12, '\xFF') + QByteArray::fromHex("EF40F000")));
  ASSERT_TRUE(writeLines(hex, lines));
  prepare(hex);
  runUpdate();
  EXPECT_EQ(mainLog().last(), "update finish，exit BootLoader");
  QByteArray expected = randomProgram(300 * 16) + QByteArray(2 * 3776 - 300 * 16, '\xFF');
  expected.replace(0, 4, kJump);
  EXPECT_EQ(deviceBlocks(), expected);
  const auto entry = entryPageWrites();
  ASSERT_EQ(entry.size(), 1u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(entry[0].data.data()), 64),
            QByteArray(60, '\xFF') + QByteArray::fromHex("EF40F000"));
}

// The far end vanishing (adapter unplugged, pty hung up) ends the sequence with a message
// and closes the port, rather than leaving it failing over and over.
TEST_F(SequenceTest, LineVanishingEndsTheSequence) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  prepare(hex);
  bool hungUp = false;
  runUpdate([&] {
    if (!hungUp && sim->erases().size() >= 3) {
      hungUp = true;
      sim.reset();
      pty.hangUp();
    }
  });
  ASSERT_TRUE(hungUp);
  const QStringList log = mainLog();
  EXPECT_EQ(log.filter(QRegularExpression("^Serial port error: .+, port closed$")).size(), 1)
      << log.join('\n').toStdString();
  EXPECT_FALSE(log.contains("update finish，exit BootLoader"));
  EXPECT_FALSE(log.contains("Start Writing Flash"));
  EXPECT_EQ(ui().openButton->text(), "Open Comport");
  EXPECT_EQ(env.log->count("close"), 2); // the probe at start, then this port
  EXPECT_TRUE(ui().PortBox->isEnabled());
}

// While the sequence waits the main log shows its newest line.
TEST_F(SequenceTest, MainLogFollowsTheNewestLine) {
  const QString hex = makeHex("p.hex", randomProgram(300 * 16));
  prepare(hex);
  for (int i = 0; i < 30; ++i)
    ui().textEdit->append(QString("earlier line %1").arg(i));
  window->show();
  QScrollBar *bar = ui().textEdit->verticalScrollBar();
  int checked = 0;
  bool shot = false;
  runUpdate([&] {
    const QString last = mainLog().last();
    if (last == "Reading FLASH information" || last == "Start Erasing Flash") {
      ++checked;
      EXPECT_EQ(bar->value(), bar->maximum()) << last.toStdString();
      if (last == "Start Erasing Flash" && !shot) {
        shot = true;
        screenshot(window.get(), "keltro_erasing.png");
      }
    }
  });
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(shot);
  EXPECT_EQ(bar->value(), bar->maximum());
}
