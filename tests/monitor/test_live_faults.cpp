// The poll's controls, its failures and the faults a pack can show, over the real line.
#include "live_fixture.h"

#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTest>

// Sequence controls, empty sequence, missing link, and the tab that starts the poll.
TEST_F(LiveTest, SequenceControlsAndStartStop) {
  openWindow();
  ASSERT_EQ(w->Context->Monitor->poll().testAdrCnt, 1);
  EXPECT_EQ(w->Page_BatInfo->CkLBox_TestAdr->item(0)->text(), "Adr: 1");

  addSequence(10, 10); // addresses stop at 15
  EXPECT_EQ(w->Context->Monitor->poll().testAdrCnt, 6);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrSeq[0], 10);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrSeq[5], 15);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Some addresses are duplicate or illegal!");
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive());

  w->Page_BatInfo->CBox_StartAdr->setCurrentIndex(12);
  w->Page_BatInfo->But_SingleAdditionClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: The address already exists!");
  w->Page_BatInfo->CBox_StartAdr->setCurrentIndex(3);
  w->Page_BatInfo->But_SingleAdditionClick();
  EXPECT_EQ(w->Context->Monitor->poll().testAdrCnt, 7);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrStep[6], live::AdrStep::Alarm);

  // An empty sequence: the tick switches the timer off and sends nothing.
  w->Page_BatInfo->But_ClearSeqClick();
  EXPECT_EQ(w->Page_BatInfo->CkLBox_TestAdr->count(), 0);
  w->Context->Monitor->pollTimer.start();
  ticks(1);
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
  EXPECT_TRUE(bus.requests().empty());

  // The configuration page leaves the language list alone; any other page, or the battery page
  // clicked again while shown, disables it; the battery page starts the poll.
  w->PageCtrl_Config->setCurrentIndex(0);
  w->PageCtrl_ConfigMouseUp();
  EXPECT_TRUE(w->Page_Config->CBox_Language->isEnabled());
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
  clickBatInfo();
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive());
  w->Context->Monitor->pollTimer.stop();
  clickBatInfo();
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive());
  EXPECT_FALSE(w->Page_Config->CBox_Language->isEnabled());

  // The gate stops the poll at its next tick.
  w->Context->StopBatInfoReopenComm();
  EXPECT_FALSE(w->Context->Monitor->active());
  ticks(1);
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());

  // A closed port stops it with a message.
  w->Page_Config->But_ConnectClick();
  ASSERT_FALSE(w->Context->Link.portConnected);
  clickBatInfo();
  ticks(1);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Serial port not connected!");
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
  w->Context->Link.commApiOk = false;
  clickBatInfo();
  ticks(1);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" doesn't exist or has problems!");
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
  w->Context->Link.commApiOk = true;
}

// Faults of one pack, each with what the poll does next.
TEST_F(LiveTest, PackFaults) {
  struct Case {
    const char *name;
    PackFault packFault;
    SimBms::Fault busFault;
    int ticksToRun;     // after the first tick
    const char *hint;   // status text afterwards ("" = unchanged from the addition message)
    int nextIdx;        // sequence index afterwards
    live::AdrStep step; // step of index 0 afterwards
  };
  const Case cases[] = {
      {"RTN not 0", PackFault::None, SimBms::Fault::RtnNotZero, 1,
       "Status: Address 1 read remote measurement information failed!", 1, live::AdrStep::Analog},
      {"analog reply too short", PackFault::ShortAnalog, SimBms::Fault::None, 1,
       "Status: Address 1 read remote measurement information failed!", 1, live::AdrStep::Analog},
      {"rows do not fit", PackFault::TooManyRows, SimBms::Fault::None, 1,
       "Status: Address 1 read remote measurement information failed!", 1, live::AdrStep::Analog},
      {"alarm reply too short", PackFault::ShortAlarm, SimBms::Fault::None, 2,
       "Status: Address 1 read remote signaling information failed!", 1, live::AdrStep::Analog},
      {"alarm cell count differs", PackFault::AlarmCellCount, SimBms::Fault::None, 2,
       "Status: Address added successfully!", 1, live::AdrStep::Analog},
      {"alarm temperature count differs", PackFault::AlarmTempCount, SimBms::Fault::None, 2,
       "Status: Address added successfully!", 0, live::AdrStep::Version},
      {"version with another command", PackFault::VersionCommand, SimBms::Fault::None, 3,
       "Status: Failed to read version number for address 1 !", 1, live::AdrStep::Analog},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    model.setPack(1, SimPack{});
    model.setPack(2, SimPack{});
    model.setFault(1, c.packFault);
    bus.setFault(1, c.busFault);
    openWindow();
    addSequence(1, 2);
    clickBatInfo();
    ticks(1 + c.ticksToRun);
    EXPECT_EQ(hintWithoutStamp(*w), c.hint);
    EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, c.nextIdx);
    EXPECT_EQ(w->Context->Monitor->poll().testAdrStep[0], c.step);
    EXPECT_EQ(w->Context->Monitor->poll().missCnt, 0);
    EXPECT_EQ(w->Context->Monitor->poll().rxCnt[0], w->Context->Monitor->poll().txCnt[0])
        << "every answered request is counted";
    w.reset();
  }
}

// A count mismatch never shows the states of the pack before.
TEST_F(LiveTest, TemperatureCountMismatchShowsNoStaleStates) {
  SimPack alarmed;
  alarmed.flags[0] = 0x04; // NTC fault
  alarmed.flags[6] = 0x0F; // all four MOS states on
  model.setPack(1, alarmed);
  model.setPack(2, SimPack{});
  model.setFault(2, PackFault::AlarmTempCount);
  openWindow();
  addSequence(1, 2);
  clickBatInfo();
  ticks(1 + 4);
  EXPECT_EQ(w->Page_BatInfo->Label_HMos->text(), "Heater: On");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_ProtectStatus, 1, 1), "NTC fault");
  ticks(4);
  EXPECT_EQ(w->Context->Monitor->poll().pack.curPackAdr, 2);
  EXPECT_EQ(w->Page_BatInfo->Label_HMos->text(), "Heater: Off");
  EXPECT_EQ(w->Page_BatInfo->Label_DMOS->text(), "DMOS: Off");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_ProtectStatus, 1, 1), "None");
}

// Ten seconds without a publish blank the view; the clearing writes within the grids.
TEST_F(LiveTest, StaleDataIsCleared) {
  SimPack big;
  big.cellMv.assign(16, 3300);
  big.flags[1] = 0x01;
  model.setPack(1, big);
  model.setPack(2, SimPack{});
  openWindow();
  addSequence(1, 2);
  clickBatInfo();
  ticks(1 + 4 + 4); // pack 1 (16 cells), then pack 2 (4 cells)
  ASSERT_EQ(w->Context->Monitor->poll().pack.curPackAdr, 2);
  EXPECT_TRUE(w->Context->Monitor->staleTimer.isActive());
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[0]->text(), "Total_Volt: 13.21 V");
  ticks(1); // pack 1's analog reply: more rows than were published
  ASSERT_GT(w->Context->Monitor->poll().packRowCnt, w->Context->Monitor->poll().savedRowCnt);
  const uint32_t lastGood = w->Context->Monitor->poll().lastGoodTick;

  tick = lastGood + 9999;
  w->Context->Monitor->staleTick();
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[0]->text(), "Total_Volt: 13.21 V");
  tick = lastGood + 10000;
  w->Context->Monitor->staleTick();
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[0]->text(), "Total_Volt:  V");
  EXPECT_EQ(w->Page_BatInfo->Label_Run->text(), "State: Idle");
  EXPECT_EQ(w->Page_BatInfo->Label_CMOS->text(), "CMOS: Off");
  EXPECT_EQ(w->Page_BatInfo->Label_LCMos->text(), "Limiter: Off");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 1, 1), "None");
  EXPECT_EQ(w->Page_BatInfo->SGrid_CellInfo->rowCount(), w->Context->Monitor->poll().savedRowCnt + 1);
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 1, 1), "");
  EXPECT_FALSE(w->Context->Monitor->staleTimer.isActive());
  EXPECT_EQ(w->Context->Monitor->poll().lastGoodTick, lastGood + 10000);
}

// A record that cannot be written is not counted and is reported once per failing run.
TEST_F(LiveTest, RecordWriteFailures) {
  model.setPack(1, SimPack{});
  openWindow();
  addSequence(1, 1);
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  {
    QFile blocker(env.path("Pack_1")); // a file where the folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  clickBatInfo();
  ticks(1 + 4);
  EXPECT_EQ(hintWithoutStamp(*w),
            "Status: Failed to write record file! The folder " + env.path("Pack_1") + " cannot be made!");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(255, 0, 0));
  w->HintInfoDisp(QStringLiteral("marker"), MsgKind::Green);
  ticks(4);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: marker") << "reported only at the first failure";

  ASSERT_TRUE(QFile::remove(env.path("Pack_1")));
  ticks(4);
  const QByteArray written = env.readFile(QString("Pack_1/Adr_1_20260304102030.csv"));
  EXPECT_EQ(written.count('\r'), 2) << "the retried record starts its file with the header";
}

// A real click on the tab starts the poll, also when the page is already shown.
TEST_F(LiveTest, TabClickStartsPollEvenOnTheShownPage) {
  openWindow();
  w->show();
  QTabBar *bar = w->PageCtrl_Config->tabBar();
  const auto click = [&] {
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QTest::qWait(20);
  };
  click();
  EXPECT_EQ(w->PageCtrl_Config->currentIndex(), 1);
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive());
  EXPECT_FALSE(w->Page_Config->CBox_Language->isEnabled());
  w->Context->StopBatInfoReopenComm();
  w->Context->Monitor->pollTimer.stop();
  click();
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive());
  EXPECT_TRUE(w->Context->Monitor->active());
  EXPECT_FALSE(w->Context->Monitor->stopped());
  w->Context->Monitor->pollTimer.stop();
}

// The read-failure texts of each step in both languages (the Chinese ones differ in their blanks).
TEST_F(LiveTest, ReadFailureTextsOfEveryStep) {
  struct Case {
    const char *name;
    int okTicks;     // exchanges that succeed before the failing one
    uint8_t command; // request that fails
    bool silent;     // no reply; else RTN 2 (ASCII-hex) or command 0x34 (binary)
    int failTicks;
    const char *en;
    const char *cn;
  };
  const Case cases[] = {
      {"analog RTN", 0, 0x42, false, 1, "Address 1 read remote measurement information failed!",
       "地址 1 读取遥测量信息失败!"},
      {"analog third miss", 0, 0x42, true, 3, "Address 1 read remote measurement information failed!",
       "地址 1 读取遥测量信息失败!"},
      {"alarm RTN", 1, 0x44, false, 1, "Address 1 read remote signaling information failed!",
       "地址 1读取遥信量信息失败!"},
      {"alarm third miss", 1, 0x44, true, 3, "Address 1 read remote signaling information failed!",
       "地址 1 读取遥信量信息失败!"},
      {"version third miss", 2, 0x33, true, 3, "Address 1 read version number failed!",
       "地址 1读取版本号失败!"},
      {"version other command", 2, 0x33, false, 1, "Failed to read version number for address 1 !",
       "地址 1 读取版本号失败!"},
  };
  model.setPack(1, SimPack{});
  const SimBms::Responder packs = model.responder();
  for (const Case &c : cases) {
    for (bool chinese : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (chinese ? " zh" : " en"));
      bool armed = false;
      bus.setResponder([&](const SimBms::Request &req) -> std::optional<SimBms::Reply> {
        std::optional<SimBms::Reply> reply = packs(req);
        if (armed && reply && req.command == c.command) {
          reply->silent = c.silent;
          if (req.kind == SimBms::FrameKind::AsciiHex)
            reply->rtn = 2;
          else
            reply->command = 0x34;
        }
        return reply;
      });
      QFile::remove(env.path("Config.zvini")); // the window before saved its language there
      openWindow(chinese);
      addSequence(1, 1);
      clickBatInfo();
      ticks(1 + c.okTicks);
      armed = true;
      if (c.silent)
        expectSilence();
      ticks(c.failTicks - 1);
      EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 0) << "not given up before its time";
      ticks(1);
      EXPECT_EQ(hintWithoutStamp(*w), chinese ? QString::fromUtf8("状态: ") + QString::fromUtf8(c.cn)
                                              : QStringLiteral("Status: ") + c.en);
      EXPECT_EQ(labelColor(w->Label_Hint), QColor(255, 0, 0));
      EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 1);
      EXPECT_EQ(w->Context->Monitor->poll().testAdrStep[0], live::AdrStep::Analog);
      EXPECT_EQ(w->Context->Monitor->poll().missCnt, 0);
      w.reset();
    }
  }
}

// A request that cannot be sent halts the poll: black text for the two ASCII-hex requests, red for
// the version request.
TEST_F(LiveTest, SendFailureHaltsThePoll) {
  model.setPack(1, SimPack{});
  for (int okTicks : {0, 1, 2}) {
    SCOPED_TRACE(okTicks);
    openWindow();
    addSequence(1, 1);
    clickBatInfo();
    ticks(1 + okTicks);
    w->Context->Link.commApi->CloseComm(); // the window still takes the port for open
    w->Context->Monitor->pollTimer.start();
    ticks(1);
    EXPECT_EQ(hintWithoutStamp(*w), "Status: Serial port sending data failed!");
    EXPECT_EQ(labelColor(w->Label_Hint), okTicks < 2 ? QColor(0, 0, 0) : QColor(255, 0, 0));
    EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
    const live::AdrStep stepTried[] = {live::AdrStep::Analog, live::AdrStep::Alarm, live::AdrStep::Version};
    EXPECT_EQ(w->Context->Monitor->poll().testAdrStep[0], stepTried[okTicks])
        << "the step is tried again when the poll restarts";
    w.reset();
  }
}
