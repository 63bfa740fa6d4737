// The parameter page end to end: the window with the real Comm library over a pseudo-terminal to
// the simulated BMS's parameter store; grids, log lines and their colours, files written.
#include "MsgKindColor.h"
#include "queued_input.h"
#include "setpar_fixture.h"

#include "HostileFiles.h"

#include "ParOperations.h"
#include "ProfileIni.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {

// Maps a message kind to the colour the log pane draws it in, so the checks below compare colours.
QColor kind(MsgKind k) {
  return MsgKindColor(k);
}

// A whole read of each table goes out as one request, while the log gets one line per parameter:
// 51 red lines for the protection table, then 37 orange ones for the alarm table.
TEST_F(SetParTest, WholeReadOfBothTablesFillsTheGrids) {
  openWindow();
  w->Page_Param->But_ProtectParWholeRead->click();
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  // Column 2 holds the value; gridRow finds each row by its name, so the checks do not depend on
  // row positions.
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_OV_Start"), 2), "3.650");
  EXPECT_EQ(cell(pro, gridRow(pro, "PACK_OV_Start"), 2), "58.40");
  EXPECT_EQ(cell(pro, gridRow(pro, "DISC_UT_Start"), 2), "-20");
  EXPECT_EQ(cell(pro, gridRow(pro, "ENV_OT_Start"), 2), "58");
  EXPECT_EQ(cell(pro, gridRow(pro, "ShortCircuit_Delay"), 2), "300");
  EXPECT_EQ(cell(pro, gridRow(pro, "Sleep_Time"), 2), "30");
  // Heading rows such as "Others" get no value from a read.
  EXPECT_EQ(cell(pro, gridRow(pro, "Others"), 2), "") << "headings stay empty";
  std::vector<PaneLine> lines = logLines();
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0].text, "Read CELL_OV_Start OK!");
  EXPECT_EQ(lines[50].text, "Read Sleep_Time OK!");
  for (const PaneLine &l : lines)
    EXPECT_EQ(l.color, kind(MsgKind::Red)) << l.text.toStdString();

  w->Page_Param->But_AlarmParWholeRead->click();
  QTableWidget *alarm = w->Page_Param->SGrid_AlarmPara;
  EXPECT_EQ(cell(alarm, gridRow(alarm, "CELL_OV_Start"), 2), "3.550");
  EXPECT_EQ(cell(alarm, gridRow(alarm, "ENV_UT_Start"), 2), "-13");
  EXPECT_EQ(cell(alarm, gridRow(alarm, "Vol_Diff_Stop"), 2), "400");
  lines = logLines();
  // The log is not cleared between the two reads, so the alarm lines start at index 51.
  ASSERT_EQ(lines.size(), 51u + 37u);
  EXPECT_EQ(lines[51].text, "Read CELL_OV_Start OK!");
  EXPECT_EQ(lines[51].color, kind(MsgKind::Orange));
  EXPECT_EQ(lines.back().color, kind(MsgKind::Orange));

  // Only two requests are sent, both to address 1 with command 0x43; the data byte 0xE0 selects
  // the protection table and 0x00 the alarm table.
  const std::vector<SimBms::Request> requests = bus.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, SimBms::binaryFrame(1, 0x43, {0xE0}));
  EXPECT_EQ(requests[1].raw, SimBms::binaryFrame(1, 0x43, {0x00}));
}

// A run that ends early keeps what was read before the break: after 2 values the third row keeps
// its default, and no failure line is logged.
TEST_F(SetParTest, WholeReadRunThatBreaksKeepsTheValuesBeforeIt) {
  openWindow();
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  store.setRunFault(ParamStore::Table::Protect, ParamStore::RunFault::StopEarly, 2);
  w->Page_Param->But_ProtectParWholeRead->click();
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_OV_Delay"), 2), "2000");
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_OV_Stop"), 2), "3.340") << "the default stays";
  EXPECT_EQ(logLines().size(), 2u) << "a silent end";

  // Running past 3 entries gives CELL_OV_Stop its value, but the next row keeps its default; the
  // log, not cleared, grows from 2 to 2 + 3 = 5 lines.
  store.setRunFault(ParamStore::Table::Protect, ParamStore::RunFault::RunsPast, 3);
  w->Page_Param->But_ProtectParWholeRead->click();
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_OV_Stop"), 2), "3.380");
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_UV_Start"), 2), "2.500") << "its value bytes are not there";
  EXPECT_EQ(logLines().size(), 5u);

  // The log is cleared first, so the 38 lines all come from this read, and the last one is the
  // black failure line.
  store.setRunFault(ParamStore::Table::Alarm, ParamStore::RunFault::ExtraId);
  w->Page_Param->PMenu_ParSetClear->trigger();
  w->Page_Param->But_AlarmParWholeRead->click();
  const std::vector<PaneLine> lines = logLines();
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines.back().text, "Read Alarm parameters failed!");
  EXPECT_EQ(lines.back().color, kind(MsgKind::Black));
}

// Every row of the protection grid is written in turn; a faulty row is tried 5 times, each try
// logging a black "failed k!" line, and the run goes on to the next row.
TEST_F(SetParTest, WholeWriteWithARefusedAndASilentRow) {
  openWindow();
  unlock();
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  pro->item(gridRow(pro, "CELL_OV_Start"), 2)->setText(QStringLiteral("3.70"));
  pro->item(gridRow(pro, "DISC_UT_Start"), 2)->setText(QStringLiteral("-15"));
  pro->item(gridRow(pro, "ENV_OT_Delay"), 2)->setText(QStringLiteral("2500"));
  store.setFault(ParamStore::Table::Protect, "CELL_OV_Stop", ParamStore::Fault::Refuse);
  store.setFault(ParamStore::Table::Protect, "PACK_OV_Delay", ParamStore::Fault::Silent);

  w->Page_Param->But_ProtectParWholeWrite->click();

  const std::vector<PaneLine> lines = logLines();
  ASSERT_EQ(lines.size(), 49u + 10u);
  EXPECT_EQ(lines[0].text, "Write CELL_OV_Start OK!");
  EXPECT_EQ(lines[0].color, kind(MsgKind::Red));
  EXPECT_EQ(lines[1].text, "Write CELL_OV_Delay OK!");
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(lines[size_t(1 + k)].text, QStringLiteral("Write CELL_OV_Stop failed %1!").arg(k));
    EXPECT_EQ(lines[size_t(1 + k)].color, kind(MsgKind::Black));
  }
  EXPECT_EQ(lines[7].text, "Write CELL_UV_Start OK!");
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(lines[size_t(10 + k)].text, QStringLiteral("Write PACK_OV_Delay failed %1!").arg(k));
  EXPECT_EQ(lines[16].text, "Write PACK_OV_Stop OK!");
  EXPECT_EQ(lines.back().text, "Write Sleep_Time OK!");

  // The store took every other row with the grid's value; 5 tries of each faulty row were sent.
  EXPECT_EQ(store.value(ParamStore::Table::Protect, "CELL_OV_Start"), 3700);
  // The grid's "-15" reaches the store as 35, -15 + 50, the same offset as the single write below;
  // "3.70" became 3700.
  EXPECT_EQ(store.value(ParamStore::Table::Protect, "DISC_UT_Start"), 35);
  EXPECT_EQ(store.value(ParamStore::Table::Protect, "ENV_OT_Delay"), 2500);
  // A refused row keeps the store's own value.
  EXPECT_EQ(store.value(ParamStore::Table::Protect, "CELL_OV_Stop"), 3380) << "refused: unchanged";
  // 49 stored writes are the 51 rows less the two faulty ones; 59 requests are those 49 plus 5
  // tries for each of the two faulty rows.
  EXPECT_EQ(store.writes().size(), 49u);
  EXPECT_EQ(bus.requests().size(), 49u + 10u);
}

// Selecting a row copies its value into the edit; the edit accepts only digits, '.' and '-', and
// its text goes back into the grid as it is typed.
TEST_F(SetParTest, SingleWriteThenSingleRead) {
  openWindow();
  unlock();
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  const int row = gridRow(pro, "ENV_OT_Start");
  w->Page_Param->SGrid_ProParaSelectCell(1, row);
  EXPECT_EQ(w->Page_Param->Edit_SetValue->text(), "60");
  w->Page_Param->Edit_SetValue->clear();
  QTest::keyClicks(w->Page_Param->Edit_SetValue, QStringLiteral("-1x2.5"));
  EXPECT_EQ(w->Page_Param->Edit_SetValue->text(), "-12.5")
      << "digits, '.' and '-' are typed, letters are not";
  EXPECT_EQ(cell(pro, row, 2), "-12.5") << "the edit goes into the grid";

  w->Page_Param->But_ParOprSingleWrite->click();
  // "-12.5" is written as 37: the fraction is dropped, and -12 + 50 = 37.
  EXPECT_EQ(store.value(ParamStore::Table::Protect, "ENV_OT_Start"), 37); // -12 + 50
  std::vector<PaneLine> lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Write ENV_OT_Start OK!");
  EXPECT_EQ(lines[0].color, kind(MsgKind::Green));

  w->Page_Param->Edit_SetValue->setText(QStringLiteral("0"));
  w->Page_Param->But_ParOprSingleReadClick();
  // The read brings back 37, shown as 37 - 50 = -13 in both the edit and the grid.
  EXPECT_EQ(w->Page_Param->Edit_SetValue->text(), "-13");
  EXPECT_EQ(cell(pro, row, 2), "-13");
  lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "Read ENV_OT_Start OK!");

  const std::vector<SimBms::Request> requests = bus.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The write and the read both use command 0xDB to address 1; the write carries the value 37 in
  // its last byte, and the read sends zeros there.
  EXPECT_EQ(requests[0].raw, SimBms::binaryFrame(1, 0xDB, {0x03, 0x1F, 0x00, 37}));
  EXPECT_EQ(requests[1].raw, SimBms::binaryFrame(1, 0xDB, {0x03, 0x20, 0x00, 0x00}));

  // A refused write and a short read leave the edit and the grid as they were.
  store.setFault(ParamStore::Table::Protect, "ENV_OT_Start", ParamStore::Fault::Refuse);
  // With the store refusing, and then answering short, one "failed!" line is logged for each
  // operation, and the read's line is red.
  w->Page_Param->But_ParOprSingleWriteClick();
  store.setFault(ParamStore::Table::Protect, "ENV_OT_Start", ParamStore::Fault::Short);
  w->Page_Param->But_ParOprSingleReadClick();
  lines = logLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].text, "Write ENV_OT_Start failed!");
  EXPECT_EQ(lines[3].text, "Read ENV_OT_Start failed!");
  EXPECT_EQ(lines[3].color, kind(MsgKind::Red));
  EXPECT_EQ(cell(pro, row, 2), "-13");
}

TEST_F(SetParTest, ExportThenImportReturnsEveryValue) {
  openWindow();
  unlock();
  w->Page_Param->But_ProtectParWholeRead->click();
  w->Page_Param->But_AlarmParWholeRead->click();
  QTableWidget *grids[] = {w->Page_Param->SGrid_ProPara, w->Page_Param->SGrid_AlarmPara};
  // The heading cell gets text too, so the round trip is checked for headings as well.
  w->Page_Param->SGrid_ProPara->item(gridRow(w->Page_Param->SGrid_ProPara, "Others"), 2)
      ->setText(QStringLiteral("note"));
  QStringList shown;
  for (QTableWidget *g : grids) {
    // Row 0 of each grid is skipped; rows from 1 on are gathered in grid order.
    for (int r = 1; r < g->rowCount(); ++r)
      shown << cell(g, r, 2);
  }

  dialogAnswer = env.path("pack1");
  w->Page_Param->But_ParExport->click();
  // The save dialog opens in the test folder with an "*.ini" filter; the chosen name without an
  // extension is saved as "pack1.ini".
  EXPECT_EQ(dialogs.value(0), "save|" + env.dir.path() + "/|*.ini (*.ini)");
  ASSERT_TRUE(QFile::exists(env.path("pack1.ini")));
  const ProfileIni ini(env.path("pack1.ini"), w->Codec());
  // The two sections hold 56 and 42 keys.
  EXPECT_EQ(ini.readSection(QStringLiteral("ProtectParCfg")).size(), 56);
  EXPECT_EQ(ini.readSection(QStringLiteral("AlarmParCfg")).size(), 42);
  EXPECT_EQ(ini.readString(QStringLiteral("ProtectParCfg"), QStringLiteral("CELL_OV_Start"), {}), "3.650");

  // A chosen name that ends in ".ini" is written as it is.
  dialogAnswer = env.path("pack1.ini");
  w->Page_Param->But_ParExport->click();
  EXPECT_FALSE(QFile::exists(env.path("pack1.ini.ini")));

  // A language switch shows the start-up values; the import brings back what was exported.
  w->Page_Config->CBox_LanguageChange();
  // After the language switch the grid shows the start-up value 3.800 instead of the 3.650 that
  // was read.
  EXPECT_EQ(cell(w->Page_Param->SGrid_ProPara, gridRow(w->Page_Param->SGrid_ProPara, "CELL_OV_Start"), 2),
            "3.800");
  w->Page_Param->But_ParImport->click();
  // dialogs.value(2) is the third dialog of the test, the import's open dialog.
  EXPECT_TRUE(dialogs.value(2).startsWith("open|"));
  QStringList back;
  for (QTableWidget *g : grids) {
    for (int r = 1; r < g->rowCount(); ++r)
      back << cell(g, r, 2);
  }
  EXPECT_EQ(back, shown);
}

TEST_F(SetParTest, FileFailuresAndCancelledDialogs) {
  openWindow(false, false);
  const QString before = cell(w->Page_Param->SGrid_ProPara, 1, 2);

  // An empty answer means the dialog was cancelled: both dialogs are still recorded, and no file
  // is written.
  dialogAnswer.clear(); // cancelled
  w->Page_Param->But_ParExportClick();
  w->Page_Param->But_ParImportClick();
  EXPECT_EQ(dialogs.size(), 2);
  EXPECT_EQ(QDir(env.dir.path()).entryList({"*.ini"}, QDir::Files).size(), 0);

  // A missing file gives a red hint and leaves the grid as it was.
  dialogAnswer = env.path("absent.ini");
  w->Page_Param->But_ParImportClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: The configuration parameter file does not exist!");
  EXPECT_EQ(labelColor(w->Label_Hint), kind(MsgKind::Red));
  EXPECT_EQ(cell(w->Page_Param->SGrid_ProPara, 1, 2), before);

  dialogAnswer = env.path("no-such-folder/set");
  w->Page_Param->But_ParExportClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Parameter file export failed!");
  EXPECT_EQ(labelColor(w->Label_Hint), kind(MsgKind::Red));

  // A FIFO (here behind a link) is neither imported nor exported to, and the window never blocks.
  const QString fifo = env.path("fifo");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink(fifo, env.path("pipe.ini")));
  // The watchdog watches the FIFO for 10000 ms; fired() staying false shows that neither call
  // blocked on it.
  hostile::FifoWatchdog watchdog({fifo}, 10000);
  dialogAnswer = env.path("pipe.ini");
  w->Page_Param->But_ParImportClick();
  EXPECT_EQ(hintWithoutStamp(*w),
            "Status: " + env.path("pipe.ini") + " is not a regular file and is not read!");
  w->Page_Param->But_ParExportClick();
  EXPECT_EQ(hintWithoutStamp(*w),
            "Status: " + env.path("pipe.ini") + " is not a regular file and is not written!");
  EXPECT_TRUE(hostile::isFifo(fifo));
  EXPECT_FALSE(watchdog.fired());

  // A value with a NUL is not taken into the grid.
  env.writeFile("nul.ini", QByteArray("[ProtectParCfg]\r\nSleep_Time=12\0"
                                      "34\r\n",
                                      35));
  dialogAnswer = env.path("nul.ini");
  const int sleepRow = gridRow(w->Page_Param->SGrid_ProPara, "Sleep_Time");
  const QString sleepBefore = cell(w->Page_Param->SGrid_ProPara, sleepRow, 2);
  w->Page_Param->But_ParImportClick();
  EXPECT_EQ(cell(w->Page_Param->SGrid_ProPara, sleepRow, 2), sleepBefore);
}

// An empty value in the start-up file keeps the built-in default 3.800, while a heading row takes
// the text given for it.
TEST_F(SetParTest, StartUpFileGivesTheFirstValues) {
  env.writeFile(QStringLiteral("ProtectAndAlarmPar.ini"),
                "[ProtectParCfg]\r\nSleep_Time=30\r\nCELL_OV_Start=\r\n"
                "Others=x\r\n[AlarmParCfg]\r\nCELL_OV_Start=3.500\r\n");
  openWindow(false, false);
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  QTableWidget *alarm = w->Page_Param->SGrid_AlarmPara;
  EXPECT_EQ(cell(pro, gridRow(pro, "Sleep_Time"), 2), "30");
  EXPECT_EQ(cell(pro, gridRow(pro, "CELL_OV_Start"), 2), "3.800");
  EXPECT_EQ(cell(pro, gridRow(pro, "Others"), 2), "x");
  EXPECT_EQ(cell(alarm, gridRow(alarm, "CELL_OV_Start"), 2), "3.500");
  // ParCfgFileLoad returns true while the file exists and false once it is removed.
  EXPECT_TRUE(w->Page_Param->ParCfgFileLoad());
  QFile::remove(env.path("ProtectAndAlarmPar.ini"));
  EXPECT_FALSE(w->Page_Param->ParCfgFileLoad());
}

// Samples the grid's viewport image at a point 2 px inside the cell's top-left corner.
QColor pixelAt(QTableWidget *grid, int row, int column) {
  const QImage image = grid->viewport()->grab().toImage();
  const QRect r = grid->visualRect(grid->model()->index(row, column));
  return image.pixelColor(r.left() + 2, r.top() + 2);
}

TEST_F(SetParTest, SelectingRowsShowsTheSingleControlsAndMarksTheRow) {
  openWindow(false, false);
  w->resize(1280, 800);
  w->show();
  w->PageCtrl_Config->setCurrentWidget(w->TabSheet_SetPar);
  unlock();
  QTableWidget *pro = w->Page_Param->SGrid_ProPara;
  QTableWidget *alarm = w->Page_Param->SGrid_AlarmPara;
  // single() gives one 0/1 digit each for the label, the edit, the read button and the write
  // button, in that order.
  auto single = [&] {
    return QString("%1%2%3%4")
        .arg(w->Page_Param->Label_SetValue->isVisibleTo(w.get()))
        .arg(w->Page_Param->Edit_SetValue->isVisibleTo(w.get()))
        .arg(w->Page_Param->But_ParOprSingleRead->isVisibleTo(w.get()))
        .arg(w->Page_Param->But_ParOprSingleWrite->isVisibleTo(w.get()));
  };
  EXPECT_EQ(single(), "0000");

  // The first argument is the column and the second the row; a parameter row shows all four
  // controls and marks its column 0 in green.
  w->Page_Param->SGrid_ProParaSelectCell(2, gridRow(pro, "CELL_OV_Start"));
  EXPECT_EQ(single(), "1111");
  EXPECT_TRUE(w->Page_Param->SetPar.selection.valid);
  EXPECT_EQ(w->Page_Param->Label_SetItem->text(), "Set Item: CELL_OV_Start");
  EXPECT_EQ(w->Page_Param->ProParaSelRow, 2);
  EXPECT_EQ(pixelAt(pro, 2, 0), QColor(0, 0xBB, 0));
  EXPECT_EQ(pixelAt(pro, 3, 0), QColor(228, 245, 213)) << "other rows keep the heading colour";

  // A heading: the controls hide, the label still names it.
  w->Page_Param->SGrid_ProParaSelectCell(1, 1);
  EXPECT_EQ(single(), "0000");
  EXPECT_FALSE(w->Page_Param->SetPar.selection.valid);
  EXPECT_EQ(w->Page_Param->Label_SetItem->text(), "Set Item: CELL_Vol_Protect");

  // An alarm row: no single read; the other grid's mark goes.
  w->Page_Param->SGrid_AlarmParaSelectCell(1, gridRow(alarm, "CELL_OV_Delay"));
  EXPECT_EQ(single(), "1101");
  EXPECT_EQ(w->Page_Param->SetPar.selection.page, ParTable::Alarm);
  EXPECT_EQ(w->Page_Param->Edit_SetValue->text(), "2000");
  EXPECT_EQ(w->Page_Param->ProParaSelRow, 0);
  EXPECT_EQ(w->Page_Param->AlarmParaSelRow, 3);
  EXPECT_EQ(pixelAt(pro, 2, 0), QColor(228, 245, 213));
  EXPECT_EQ(pixelAt(alarm, 3, 0), QColor(0, 0xBB, 0));

  // Outside the grid, or the heading line: nothing changes.
  w->Page_Param->SGrid_AlarmParaSelectCell(4, 3);
  w->Page_Param->SGrid_AlarmParaSelectCell(1, 43);
  w->Page_Param->SGrid_AlarmParaSelectCell(1, 0);
  EXPECT_EQ(w->Page_Param->AlarmParaSelRow, 3);
  EXPECT_EQ(w->Page_Param->Label_SetItem->text(), "Set Item: CELL_OV_Delay");

  // A click in the grid selects through the grid's own signal.
  QTest::mouseClick(pro->viewport(), Qt::LeftButton, {}, pro->visualRect(pro->model()->index(9, 1)).center());
  EXPECT_EQ(w->Page_Param->ProParaSelRow, 9);
  EXPECT_EQ(w->Page_Param->Label_SetItem->text(), "Set Item: PACK_OV_Start");

  w->Page_Config->CBox_Language->setCurrentIndex(1);
  w->Page_Config->CBox_LanguageChange();
  w->Page_Param->SGrid_ProParaSelectCell(1, 9);
  EXPECT_EQ(w->Page_Param->Label_SetItem->text(), QString::fromUtf8("设置项: 总体过充开启"));
}

TEST_F(SetParTest, UnlockBoxShowsTheServiceControlsOnlyForThePassword) {
  openWindow(false, false);
  ASSERT_EQ(UnlockPassword::store(env.dir.path(), kTestPassword, 1000), UnlockPassword::StoreResult::Ok);
  const std::initializer_list<QWidget *> locked = {
      w->Page_Param->GBox_ParImpExp, w->Page_Param->GBox_ParOprSingle,
      w->Page_Param->But_ProtectParWholeWrite, w->Page_Param->But_AlarmParWholeWrite,
      w->Page_Param->But_ResFacSet};
  auto shown = [&] {
    int n = 0;
    for (QWidget *c : locked)
      n += !c->isHidden();
    return n;
  };
  EXPECT_EQ(shown(), 0);
  QTest::keyClicks(w->Page_Param->Edit_SetParPwd, kTestPassword.left(5));
  EXPECT_EQ(shown(), 0);
  QTest::keyClicks(w->Page_Param->Edit_SetParPwd, kTestPassword.right(1));
  EXPECT_EQ(shown(), 5);
  EXPECT_TRUE(w->Page_Param->SetParUnlockFlg);
  QTest::keyClicks(w->Page_Param->Edit_SetParPwd, QStringLiteral("1"));
  EXPECT_EQ(shown(), 0);
  EXPECT_FALSE(w->Page_Param->But_ProtectParWholeRead->isHidden()) << "reads need no password";
}

TEST_F(SetParTest, OperationsWithoutAConnection) {
  openWindow(false, false);
  w->Page_Param->SGrid_ProParaSelectCell(1, 1);
  w->Page_Param->But_ParOprSingleReadClick();
  w->Page_Param->But_ProtectParWholeReadClick();
  const std::vector<PaneLine> lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Serial port not connected!");
  EXPECT_EQ(lines[0].color, kind(MsgKind::Red));
  w->Page_Param->PMenu_ParSetClear->trigger();
  EXPECT_TRUE(logLines().empty());
  EXPECT_TRUE(bus.requests().empty());
}

// Pictures of the page for a person to look at, written only when ORVANE_SCREENSHOT_DIR names a
// folder: locked and unlocked, in both languages, after a whole read with a row selected.
// The page in each language: the grids' names, the selected item and every log line of a whole
// read and a single write are in the window's language. Pictures of the page, locked and
// unlocked, are saved only on request: ORVANE_SCREENSHOT_DIR names their folder.
TEST_F(SetParTest, PageAndLogFollowTheLanguage) {
  // Holds the expected texts for one language; both grids and the log must follow the language
  // given when the window opens.
  struct Texts {
    bool chinese;
    const char *lang;
    const char *heading;   // grid row 1 of the protection table
    const char *alarmName; // grid row 42 of the alarm table
    const char *firstRead; // first line of the protection whole read
    const char *lastRead;  // last line of the alarm whole read
    const char *item;      // grid row 9 selected
    const char *writeLine; // its single write
  };
  const Texts cases[] = {
      {false, "en", "CELL_Vol_Protect", "Vol_Diff_Stop", "Read CELL_OV_Start OK!", "Read Vol_Diff_Stop OK!",
       "Set Item: PACK_OV_Start", "Write PACK_OV_Start OK!"},
      {true, "zh", "单体电压保护", "压差过大停止", "读 单体过充开启 完成!", "读 压差过大停止 完成!",
       "设置项: 总体过充开启", "写 总体过充开启 完成!"},
  };
  // Pictures are saved only when ORVANE_SCREENSHOT_DIR is set.
  const QString pictures = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  for (const Texts &t : cases) {
    SCOPED_TRACE(t.lang);
    openWindow(t.chinese);
    w->resize(1024, 720);
    w->show();
    w->PageCtrl_Config->setCurrentWidget(w->TabSheet_SetPar);
    EXPECT_EQ(cell(w->Page_Param->SGrid_ProPara, 1, 1), QString::fromUtf8(t.heading));
    EXPECT_EQ(cell(w->Page_Param->SGrid_AlarmPara, 42, 1), QString::fromUtf8(t.alarmName));

    w->Page_Param->But_ProtectParWholeRead->click();
    w->Page_Param->But_AlarmParWholeRead->click();
    std::vector<PaneLine> lines = logLines();
    // 51 protection lines followed by 37 alarm lines.
    ASSERT_EQ(lines.size(), 51u + 37u);
    EXPECT_EQ(lines.front().text, QString::fromUtf8(t.firstRead));
    EXPECT_EQ(lines.back().text, QString::fromUtf8(t.lastRead));
    EXPECT_EQ(cell(w->Page_Param->SGrid_ProPara, 9, 2), "58.40");
    if (!pictures.isEmpty())
      w->grab().save(pictures + "/setpar_locked_" + t.lang + ".png");

    unlock();
    w->Page_Param->SGrid_ProParaSelectCell(1, 9);
    EXPECT_EQ(w->Page_Param->Label_SetItem->text(), QString::fromUtf8(t.item));
    w->Page_Param->But_ParOprSingleWrite->click();
    lines = logLines();
    // The single write adds exactly one line, in green.
    ASSERT_EQ(lines.size(), 51u + 37u + 1u);
    EXPECT_EQ(lines.back().text, QString::fromUtf8(t.writeLine));
    EXPECT_EQ(lines.back().color, kind(MsgKind::Green));
    if (!pictures.isEmpty())
      w->grab().save(pictures + "/setpar_unlocked_" + t.lang + ".png");
    // The window is destroyed before the next pass, which opens a new one in the other language.
    w.reset();
  }
}

} // namespace

// A whole write holds the window for every row: clicks queued meanwhile (the same "Write" again,
// the alarm table's "Write") are thrown away, not carried out as second writes when it ends.
TEST_F(SetParTest, InputQueuedDuringAWholeWriteIsDiscardedNotReplayed) {
  openWindow();
  unlock();
  w->resize(1100, 760);
  w->show();
  w->PageCtrl_Config->setCurrentWidget(w->TabSheet_SetPar);
  // The wrapper forwards calls to the real link and runs the lambda while the write is running,
  // queueing two more clicks.
  InputDuringRunLine line(*w->Context->Link.commApi, [&] {
    queueClick(w->Page_Param->But_ProtectParWholeWrite);
    queueClick(w->Page_Param->But_AlarmParWholeWrite);
  });
  // The wrapper is put in place before the first click, so the queued clicks arrive while the
  // whole write is running.
  w->Context->Link.commApi = &line;
  queueClick(w->Page_Param->But_ProtectParWholeWrite);
  // Waits up to 30000 ms for the 51 writes of the protection table.
  EXPECT_TRUE(QTest::qWaitFor([&] { return store.writes().size() >= 51u; }, 30000));
  // Two event passes give any queued clicks the chance to run before the counts are checked.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The fixture's lockstep link is put back, so later calls no longer go through the wrapper.
  w->Context->Link.commApi = lockstep.get();
  // Exactly 51 writes and 51 log lines show that neither queued click started another write.
  EXPECT_EQ(store.writes().size(), 51u) << "one whole write of the protection table";
  EXPECT_EQ(logLines().size(), 51u);
}
