// End to end: the configuration page's device commands from the window's buttons through the real
// Comm library over a pseudo-terminal to simulated packs that keep what they are told.
#include "window_fixture.h"

#include "DevicePage.h"
#include "ParamPage.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimDevice.h"
#include "UnlockPassword.h"
#include "lockstep_comm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// openWindow connects by the name COM4, so this number and that string must agree.
constexpr int kDevCom = 4; // COM4 -> the pseudo-terminal

// Fixture that builds a two-pack simulated bus on a pseudo-terminal; SetUp leaves w empty, so
// every test must call openWindow before it touches the window.
class DevCmdWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // Without a working pseudo-terminal nothing else can run; a fatal failure in SetUp makes gtest
    // skip the test body.
    ASSERT_TRUE(pty.ok());
    // The mapping is set before any window exists, so connecting to port 4 opens the
    // pseudo-terminal's slave path instead of a real serial device.
    PortMap::setPort(kDevCom, pty.slavePath());
    // Packs at addresses 1 and 2 are added before attach, so the bus can answer both from the
    // first frame; the factory-reset case relies on pack 2 being there.
    devices.addPack(1);
    devices.addPack(2);
    devices.attach(bus);
    ASSERT_TRUE(bus.start());
  }
  void TearDown() override {
    // The window goes first so that it closes its port while the simulated bus is still running;
    // only then is the bus stopped.
    w.reset();
    bus.stop();
  }

  void openWindow(bool chinese = false) {
    w = env.window();
    // A false flag means the Comm library did not load, and the streamed message says where it is
    // expected.
    ASSERT_TRUE(w->Context->Link.commApiOk) << "libComm.so beside the test program";
    // Every window timer is stopped so that only the test's own clicks drive the window, keeping
    // status texts and request counts predictable.
    for (QTimer *t : w->findChildren<QTimer *>())
      t->stop();
    // Chinese is chosen before connecting, so the connection itself already runs under that
    // language.
    if (chinese)
      chooseChinese(*w);
    // A fatal failure inside connectPort returns from openWindow here instead of going on with a
    // port that never opened.
    ASSERT_NO_FATAL_FAILURE(connectPort(*w, QStringLiteral("COM4")));
    // The lockstep layer wraps the library the window loaded together with the bus. It is swapped
    // in only after the port is open, so the connect goes through the library directly and every
    // later command goes through the lockstep.
    lockstep = std::make_unique<LockstepComm>(*w->Context->CommDll, bus);
    w->Context->Link.commApi = lockstep.get();
    w->Page_Device->DevCmds.waitCapMs = 300; // a silent pack costs 300 ms, not a whole wait
    w->Page_Param->SetPar.devCmdWaitCapMs = 300;
  }

  // Strips the time stamp and the English "Status: " prefix. Under Chinese the prefix differs, so
  // the Chinese check compares hintWithoutStamp directly.
  QString status() const { return hintWithoutStamp(*w).mid(QStringLiteral("Status: ").size()); }
  // An address the simulator does not know yields default-constructed values rather than an empty
  // optional, so field checks still run and simply fail.
  SimDeviceValues pack(uint8_t address) const { return devices.values(address).value_or(SimDeviceValues()); }

  WindowEnv env;
  PtyPair pty;
  SimBms bus{pty};
  SimDevice devices;
  std::unique_ptr<LockstepComm> lockstep; // outlives the window, which closes the port through it
  std::unique_ptr<TForm_Main> w;
};

} // namespace

// For each pair of commands, a write followed by a read brings the value back into the control.
TEST_F(DevCmdWindow, WriteThenReadReturnsTheValue) {
  openWindow();
  // Each row bundles a setter and a clearer for one control, its write and read buttons, the
  // English status after each, and a getter for what the control then shows.
  struct Pair {
    const char *what;
    std::function<void()> set, clear;
    QPushButton *write, *read;
    const char *written, *readBack;
    std::function<QString()> shown;
  };
  DevicePage &m = *w->Page_Device;
  // Rows run in this order, each as write then read; the expected list below is indexed by the
  // same position.
  const Pair pairs[] = {
      {"nominal capacity", [&] { m.CSEdit_NominalCapacity->setValue(123450); },
       [&] { m.CSEdit_NominalCapacity->setValue(1); }, m.But_WriteNominalCap, m.But_ReadNominalCap,
       "Write nominal Capacity successfully!", "Read nominal Capacity successfully!",
       [&] { return QString::number(m.CSEdit_NominalCapacity->value()); }},
      {"serial number", [&] { m.Edit_SnCode->setText("SN-2026-0042"); }, [&] { m.Edit_SnCode->clear(); },
       m.But_WriteSN, m.But_ReadSN, "Write SN Code successfully!", "Read SN Code successfully!",
       [&] { return m.Edit_SnCode->text(); }},
      {"bar code", [&] { m.Edit_PcbBarCode->setText("PCB-77"); }, [&] { m.Edit_PcbBarCode->clear(); },
       m.But_WritePcbBarCode, m.But_ReadPcbBarCode, "Write PCB Bar code successfully!",
       "Read PCB Bar code successfully!", [&] { return m.Edit_PcbBarCode->text(); }},
      {"clock", [] {}, [] {}, m.But_WriteSysTime, m.But_ReadBmsTime, "Write system time successfully!",
       "Read BMS time successfully!", [&] { return m.Label_BmsTime->text(); }},
      {"factor", [&] { m.Edit_CurSampCoeff->setText("1.23456"); }, [&] { m.Edit_CurSampCoeff->clear(); },
       m.But_CurSampCoeffSet, m.But_CurSampCoeffRead, "Current sampling factor set successfully!",
       "Current sampling factor read successfully!", [&] { return m.Edit_CurSampCoeff->text(); }},
      {"shunt",
       [&] {
         // Scale and voltage are read back together and compared as "scale/volt", so 300 and 75
         // must show as 300/75.
         m.CSEdit_ShuntScale->setValue(300);
         m.CSEdit_ShuntVolt->setValue(75);
       },
       [&] {
         // Zeroing both before the read means a stale 300/75 left in the controls cannot pass.
         m.CSEdit_ShuntScale->setValue(0);
         m.CSEdit_ShuntVolt->setValue(0);
       },
       m.But_SetShuntPar, m.But_ReadShuntPar, "Shunt configuration parameters set successfully!",
       "Shunt configuration parameters read successfully!",
       [&] { return QString::asprintf("%d/%d", m.CSEdit_ShuntScale->value(), m.CSEdit_ShuntVolt->value()); }},
      {"heating on", [&] { m.Edit_HeatOnTemp->setText("-10"); }, [&] { m.Edit_HeatOnTemp->clear(); },
       m.But_SetHeatOnTemp, m.But_ReadHeadOnTemp, "Heating on temperature set successfully!",
       "Heating on temperature read successfully!", [&] { return m.Edit_HeatOnTemp->text(); }},
      {"heating off", [&] { m.Edit_HeatOffTemp->setText("45"); }, [&] { m.Edit_HeatOffTemp->clear(); },
       m.But_SetHeatOffTemp, m.But_ReadHeatOffTemp, "Heating off temperature set successfully!",
       "Heating off temperature read successfully!", [&] { return m.Edit_HeatOffTemp->text(); }},
  };
  // Most values come back exactly as written. The factor "1.23456" comes back as "1.235", three
  // decimals. The clock row has no setter, so its expected text is the time the pack reports, not
  // something the test typed.
  const QStringList expected = {"123450", "SN-2026-0042", "PCB-77", "2026-03-04 10:20:30",
                                "1.235",  "300/75",       "-10",    "45"};
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const Pair &p = pairs[i];
    // SCOPED_TRACE labels every failure inside this iteration with the row's name.
    SCOPED_TRACE(p.what);
    p.set();
    p.write->click();
    EXPECT_EQ(status(), p.written);
    // Clearing before the read makes sure the shown value came from the pack and not from what was
    // typed.
    p.clear();
    p.read->click();
    EXPECT_EQ(status(), p.readBack);
    // The size_t index is cast because QStringList is indexed with int.
    EXPECT_EQ(p.shown(), expected[static_cast<int>(i)]);
  }
  // The capacity write asked its warning first; so did nothing else.
  EXPECT_EQ(env.questions,
            QStringList{"Warning|It is best to set the total capacity and nominal capacity to be the same!"});
}

// The commands without a read: the simulated pack's store shows what arrived.
TEST_F(DevCmdWindow, SwitchesAndAsciiHexCommandsReachThePack) {
  openWindow();
  // A full capacity of 200000 reaches the pack as 20000, one tenth, as the store check below
  // expects.
  w->Page_Device->CSEdit_FullCap->setValue(200000);
  w->Page_Device->But_WriteFullCap->click();
  EXPECT_EQ(status(), "Write full Capacity successfully!");
  // A remainder of 50000 against the 200000 full capacity arrives as 25 percent: 50000 / 200000 =
  // 0.25.
  w->Page_Device->CSEdit_RemainCapacity->setValue(50000);
  w->Page_Device->But_WriteRemainCap->click();
  EXPECT_EQ(status(), "Write remain Capacity successfully!");
  // The MOS and buzzer buttons get no status check here; their effect is checked in the pack's
  // store below.
  w->Page_Device->But_DMosOff->click();
  w->Page_Device->But_CMosOff->click();
  w->Page_Device->But_DisableBuzz->click();
  w->Page_Device->But_Sleep->click();
  EXPECT_EQ(status(), "Sleep successfully!");
  // Combo index 12 must arrive at the pack as a cell count of 24.
  w->Page_Device->CBox_CellCnt->setCurrentIndex(12);
  w->Page_Device->But_CellCntSet->click();
  EXPECT_EQ(status(), "Cell count set successfully!");
  w->Page_Device->But_HeaterOn->click();
  EXPECT_EQ(status(), "Heater trun on successfully!");
  w->Page_Device->But_ZeroSta->click();
  w->Page_Device->Bu_SaveData->click();
  EXPECT_EQ(status(), "Data saved successfully!");

  // The list's Pylon_485 row puts its id 3 into the spin edit; "Select" sends it.
  const int pylon = w->Page_Device->CBox_PcsCommProt->findText("Pylon_485");
  ASSERT_GE(pylon, 0);
  w->Page_Device->CBox_PcsCommProt->setCurrentIndex(pylon);
  // setCurrentIndex from code does not emit activated, which Qt sends only for user choices. The
  // test emits it itself to run the handler that copies the id into the spin edit.
  emit w->Page_Device->CBox_PcsCommProt->activated(pylon);
  EXPECT_EQ(w->Page_Device->CSEdit_PcsProt->value(), 3);
  w->Page_Device->But_SelPcsCommPro->click();
  EXPECT_EQ(status(), "PCS communication protocol set successfully!");

  // Every command above went to pack 1, the page's target.
  const SimDeviceValues one = pack(1);
  EXPECT_EQ(one.fullCap, 20000);
  EXPECT_EQ(one.remainPercent, 25);
  EXPECT_FALSE(one.dmosOn);
  EXPECT_FALSE(one.cmosOn);
  EXPECT_FALSE(one.buzzOn);
  EXPECT_TRUE(one.asleep);
  EXPECT_EQ(one.cellCount, 24);
  EXPECT_TRUE(one.heaterOn);
  // These are counters, not flags: exactly one zeroing and exactly one save arrived.
  EXPECT_EQ(one.statisticsZeroed, 1);
  EXPECT_EQ(one.dataSaves, 1);
  EXPECT_EQ(one.pcsProt, 3);

  // The manufacturer text is built from several fields the pack returns, joined by newlines in a
  // fixed order.
  w->Page_Device->But_ReadDevMaInfo->click();
  EXPECT_EQ(status(), "Succeeded in obtaining the device manufacturer information!");
  EXPECT_EQ(w->Page_Device->REdit_DevMaInfo->toPlainText(),
            "Battery manufacturer information: SimCell\nBattery model: LF\nBMS Manufacturer: SimBMS Works\n"
            "BMS model: 16\nBMS Communication software version number: V2.7");

  // The reboot frame may reach the bus after the status text appears. The count taken before the
  // click is therefore the baseline to wait on, for up to 2000 ms.
  const size_t sent = bus.requests().size();
  w->Page_Device->But_SysReboot->click();
  EXPECT_EQ(status(), "The system reboot command was sent successfully!");
  ASSERT_TRUE(bus.waitForRequests(sent + 1, 2000));
  // Only the data of the last request is compared, against the bytes the reboot must carry.
  EXPECT_EQ(bus.requests().back().data, (std::vector<uint8_t>{0x06, 0x0F}));

  // The factory reset goes to the pack shown beside its button (2), not the page's pack (1).
  w->Page_Device->CBox_TargetAdrC->setCurrentIndex(1);
  w->Page_Param->CBox_TgtAdrPar->setCurrentIndex(2);
  w->Page_Param->But_ResFacSet->click();
  EXPECT_EQ(status(), "Factory settings restored successfully!");
  EXPECT_EQ(pack(2).factoryResets, 1);
  // Pack 1 keeps a zero reset count and its full capacity of 20000, so the reset touched only pack
  // 2.
  EXPECT_EQ(pack(1).factoryResets, 0);
  EXPECT_EQ(pack(1).fullCap, 20000);
}

// A refusing and a silent pack: the failure texts, and the controls keep their values.
TEST_F(DevCmdWindow, RefusedAndSilentCommandsShowTheirFailureTexts) {
  openWindow();
  // Refuse makes pack 1 turn the command down. The SN write fails and the stored SN stays at the
  // simulator's starting value.
  devices.misbehave(1, SimDevice::Misbehave::Refuse);
  w->Page_Device->Edit_SnCode->setText("NEW");
  w->Page_Device->But_WriteSN->click();
  EXPECT_EQ(status(), "Write SN Code failed!");
  EXPECT_EQ(pack(1).sn, "SIM-SN-0001");
  // A refused switch leaves the heater off in the store.
  w->Page_Device->But_HeaterOn->click();
  EXPECT_EQ(status(), "Heater trun on failed!");
  EXPECT_FALSE(pack(1).heaterOn);

  // Each command to a silent pack costs one capped 300 ms wait.
  devices.misbehave(1, SimDevice::Misbehave::Silent);
  w->Page_Device->But_ReadBmsTime->click();
  EXPECT_EQ(status(), "Read BMS time failed!");
  // The label keeps its placeholder because a failed read writes nothing into it.
  EXPECT_EQ(w->Page_Device->Label_BmsTime->text(), "YYYY-MM-DD hh:mm:ss");
  w->Page_Device->But_ReadDevMaInfo->click();
  EXPECT_EQ(status(), "Failed to obtain the device manufacturer information!");
  EXPECT_TRUE(w->Page_Device->REdit_DevMaInfo->toPlainText().isEmpty());

  // The Short and Long modes also end in the failure texts, for reads and for a plain command
  // alike.
  devices.misbehave(1, SimDevice::Misbehave::Short);
  w->Page_Device->Edit_SnCode->setText("kept");
  w->Page_Device->But_ReadNominalCap->click();
  EXPECT_EQ(status(), "Read nominal Capacity failed!");
  devices.misbehave(1, SimDevice::Misbehave::Long);
  w->Page_Device->But_ReadShuntPar->click();
  EXPECT_EQ(status(), "Shunt configuration parameters read failed!");
  w->Page_Device->But_ZeroSta->click();
  EXPECT_EQ(status(), "Zero Statistics failed!");
  // A failure paints the hint red; the next success below paints it green.
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(255, 0, 0));

  devices.misbehave(1, SimDevice::Misbehave::None);
  // The combo index is set and the change handler is called directly, the same pair switchTo uses
  // in the language tests.
  w->Page_Config->CBox_Language->setCurrentIndex(1);
  w->Page_Config->CBox_LanguageChange();
  w->Page_Device->But_ReadSN->click();
  // The whole hint is compared because status() strips only the English prefix.
  EXPECT_EQ(hintWithoutStamp(*w), QString::fromUtf8("状态: 读序列号成功!"));
  EXPECT_EQ(w->Page_Device->Edit_SnCode->text(), "SIM-SN-0001");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(0, 128, 0));
}

// A closed port: the gate runs, then only "Serial port not connected!"; nothing reaches the line.
TEST_F(DevCmdWindow, ClosedPortShowsOnlyThePortLine) {
  openWindow();
  // The connect button toggles, so clicking it on an open port closes that port.
  w->Page_Config->But_ConnectClick(); // disconnect
  ASSERT_FALSE(w->Context->Link.portConnected);
  const size_t before = bus.requests().size();
  // Both the lockstep's write count and the bus's request list get a baseline, so a write that
  // never reached the bus would still be caught.
  const int writesBefore = lockstep->writeCalls();
  w->Page_Device->But_WriteFullCap->click();
  EXPECT_EQ(status(), "Serial port not connected!");
  EXPECT_TRUE(env.questions.isEmpty()); // the warning box comes after the port check
  w->Page_Device->But_HeaterOn->click();
  EXPECT_EQ(status(), "Serial port not connected!");
  // processEvents runs anything the clicks queued, so a deferred write would be counted before the
  // checks.
  QCoreApplication::processEvents(); // nothing the clicks left queued writes either
  EXPECT_EQ(lockstep->writeCalls(), writesBefore);
  EXPECT_EQ(bus.requests().size(), before);
}

// The password box shows the sixteen command groups only while it holds the password; the time
// group always shows. Pictures of both states in both languages when ORVANE_SCREENSHOT_DIR is set.
TEST(DevCmdPage, PasswordBoxShowsTheCommandGroups) {
  // The password is stored in the environment's directory before the window is created, so the new
  // window finds it.
  WindowEnv env;
  ASSERT_EQ(UnlockPassword::store(env.dir.path(), QStringLiteral("246810"), 64),
            UnlockPassword::StoreResult::Ok);
  auto w = env.window();
  // Only the clock timer is stopped; this test sends nothing.
  w->Timer_Time->stop();
  // Shown at its minimum size and waited on until exposed, because isVisible is false for every
  // child of a window that was never shown.
  w->resize(w->minimumSize());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // The device page's tab must be current, or the tab widget would hide its groups and every
  // visibility check would read false.
  w->PageCtrl_Config->setCurrentWidget(w->TabSheet_CalibrationData);
  // Two entries are bare buttons rather than group boxes; both must follow the password like the
  // groups do.
  const QList<QWidget *> locked = {w->Page_Device->GBox_CfgCap,        w->Page_Device->GBox_SnCode,
                                   w->Page_Device->GBox_PcbBarCode,    w->Page_Device->GBox_MosCtrl,
                                   w->Page_Device->GBox_Buzz,          w->Page_Device->But_Sleep,
                                   w->Page_Device->GBox_CurSampCoeff,  w->Page_Device->GBox_CellCntSet,
                                   w->Page_Device->GBox_ShuntParCfg,   w->Page_Device->GBox_HeatTempCtrl,
                                   w->Page_Device->GBox_HeaterControl, w->Page_Device->GBox_ZeroStatistics,
                                   w->Page_Device->GBox_SaveData,      w->Page_Device->GBox_PcsCommPro,
                                   w->Page_Device->GBox_DevMaInfo,     w->Page_Device->But_SysReboot};
  const QString shots = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  // Both languages run, since a language switch rebuilds captions and must not open or close the
  // groups.
  for (bool chinese : {false, true}) {
    w->Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
    w->Page_Config->CBox_LanguageChange();
    // One digit short, exact, one digit extra, and empty. Only the exact text opens, so neither a
    // prefix nor a longer text passes.
    for (const char *typed : {"24681", "246810", "2468100", ""}) {
      w->Page_Device->Edit_CalDataPwd->setText(QString::fromLatin1(typed));
      const bool open = QLatin1String(typed) == QLatin1String("246810");
      for (QWidget *c : locked)
        EXPECT_EQ(c->isVisible(), open) << c->objectName().toStdString() << " typed " << typed;
      EXPECT_TRUE(w->Page_Device->GBox_Time->isVisible());
      // The parameter page's restore button stays hidden within its own tab, whatever the device
      // page's box holds.
      EXPECT_FALSE(
          w->Page_Param->But_ResFacSet->isVisibleTo(w->TabSheet_SetPar)); // the parameter page's own box
      // Pictures are taken only for the exact and the empty entries, giving one unlocked and one
      // locked picture per language.
      if (!shots.isEmpty() && (open || !*typed)) {
        // The short wait lets the window repaint before it is grabbed.
        QTest::qWait(30);
        w->grab().save(shots + QString::asprintf("/devcmd_%s_%s.png", chinese ? "zh" : "en",
                                                 open ? "unlocked" : "locked"));
      }
    }
  }
  // The box accepts at most 10 characters and shows them masked.
  EXPECT_EQ(w->Page_Device->Edit_CalDataPwd->maxLength(), 10);
  EXPECT_EQ(w->Page_Device->Edit_CalDataPwd->echoMode(), QLineEdit::Password);
}
