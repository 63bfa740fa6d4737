// Status line (colours, blink, 20 s expiry on an injected clock), message panes (500 lines,
// "Illegal character!"), the frame log with its stamp and switch, and the clock's blinking colon.
#include "window_fixture.h"

#include "DevicePage.h"
#include "HistoryPage.h"
#include "ParamPage.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh window whose clock is the settable WindowEnv clock. The three timers are
// stopped, so the tests call the timer slots themselves and nothing depends on real time.
struct StatusFixture : ::testing::Test {
  WindowEnv env;
  std::unique_ptr<TForm_Main> w;
  void SetUp() override {
    w = env.window();
    // Ticks are driven by hand.
    w->Timer_Time->stop();
    w->Timer_Hint->stop();
    w->Timer_HintStamp->stop();
  }
  // Moves only the injected clock. A negative count sets it back, as the midnight test does.
  void advance(int seconds) { env.clock = env.clock.addSecs(seconds); }
};

// Each pane line is one text block, numbered from zero; the colour read is that of the block's
// first fragment, so it is the colour at the line's start.
QColor lineColor(QTextEdit *pane, int line) {
  const QTextBlock block = pane->document()->findBlockByNumber(line);
  return block.begin().fragment().charFormat().foreground().color();
}

} // namespace

TEST_F(StatusFixture, MessageShowsPrefixTextStampAndKindColour) {
  const struct {
    MsgKind kind;
    QColor colour;
  } kinds[] = {{MsgKind::Red, QColor(255, 0, 0)},  {MsgKind::Green, QColor(0, 128, 0)},
               {MsgKind::Blue, QColor(0, 0, 255)}, {MsgKind::Orange, QColor(218, 128, 0)},
               {MsgKind::Black, QColor(0, 0, 0)},  {static_cast<MsgKind>(-1), QColor(0, 0, 0)}};
  // The clock is never advanced here, so every message carries the same stamp, precise to the
  // second.
  for (const auto &k : kinds) {
    w->HintInfoDisp("Read nominal Capacity failed!", k.kind);
    EXPECT_EQ(w->Label_Hint->text(), "Status: Read nominal Capacity failed! [2026-03-04 10:20:30]");
    EXPECT_EQ(labelColor(w->Label_Hint), k.colour) << static_cast<int>(k.kind);
  }
  // After a message, both the blink timer and the stamp-expiry timer run.
  EXPECT_TRUE(w->Timer_Hint->isActive());
  EXPECT_TRUE(w->Timer_HintStamp->isActive());
  EXPECT_EQ(w->HintText, w->Label_Hint->text());
  // The English line is 59 characters long, so the label must be at least 590 px wide.
  EXPECT_GE(w->Label_Hint->width(), 10 * w->HintText.size()) << "10 px per byte";

  w->HintInfoDisp("", MsgKind::Green);
  EXPECT_EQ(w->Label_Hint->text(), "Status:  [2026-03-04 10:20:30]")
      << "an empty message still shows the stamp";

  // Setting LanguageFlg directly changes the prefix from the next message on.
  w->Context->LanguageFlg = true;
  w->HintInfoDisp(QString::fromUtf8("端口打开成功!"), MsgKind::Green);
  EXPECT_EQ(w->Label_Hint->text(), QString::fromUtf8("状态: 端口打开成功! [2026-03-04 10:20:30]"));
}

TEST_F(StatusFixture, TextBlinksFiveTimesThenStands) {
  w->HintInfoDisp("Port opened successfully!", MsgKind::Green);
  const QString shown = w->HintText;
  QString pattern;
  // Eleven ticks are recorded as S for the full text and _ for blank; anything else becomes ?, so
  // a partial text fails the match.
  for (int tick = 0; tick < 11; ++tick) {
    w->Timer_HintTimer();
    pattern += w->Label_Hint->text() == shown ? 'S' : (w->Label_Hint->text().isEmpty() ? '_' : '?');
  }
  // Ticks every 500 ms: blank from 1 s after the message, five times, steady from 5.5 s.
  EXPECT_EQ(pattern, "S_S_S_S_S_S");
  // The blink timer stops itself and the counter is back at zero, so the next message starts a
  // fresh blink.
  EXPECT_FALSE(w->Timer_Hint->isActive());
  EXPECT_EQ(w->HintBlinkCnt, 0);
}

// The 20 s are counted from the latest message. At 19 s after "second" the text stands and the
// stamp timer keeps running; one second later the line falls back to the bare prefix in black and
// the timer stops.
TEST_F(StatusFixture, LineReturnsToBlackStatusTwentySecondsAfterTheLastMessage) {
  w->HintInfoDisp("first", MsgKind::Red);
  advance(3);
  w->HintInfoDisp("second", MsgKind::Green);
  advance(19);
  w->Timer_HintStampTimer();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: second") << "22 s after the first, 19 s after the second";
  EXPECT_TRUE(w->Timer_HintStamp->isActive());
  advance(1);
  w->Timer_HintStampTimer();
  EXPECT_EQ(w->Label_Hint->text(), "Status: ");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(0, 0, 0));
  EXPECT_FALSE(w->Timer_HintStamp->isActive());
}

TEST_F(StatusFixture, ExpiryCrossesMidnightAndAClockSetBackResetsAtOnce) {
  // The clock starts 10 s before midnight. The message stands at 19 s and expires at 20 s,
  // although by then the time of day has wrapped to 00:00:10.
  env.clock = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50));
  w->HintInfoDisp("late", MsgKind::Green);
  advance(19);
  w->Timer_HintStampTimer();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: late");
  advance(1);
  EXPECT_EQ(env.clock.time(), QTime(0, 0, 10));
  w->Timer_HintStampTimer();
  EXPECT_EQ(w->Label_Hint->text(), "Status: ");

  w->HintInfoDisp("again", MsgKind::Green);
  // With the clock set back 5 s, the test expects the line to reset on the next tick instead of
  // waiting.
  advance(-5);
  w->Timer_HintStampTimer();
  EXPECT_EQ(w->Label_Hint->text(), "Status: ") << "unsigned difference of a clock set back is huge";
}

TEST_F(StatusFixture, PaneKeepsAtMost500LinesAndRefusesUnshowableText) {
  // Messages 1 to 499 are green and the 500th is red; together they fill the pane exactly, and the
  // last line keeps its own colour.
  for (int i = 1; i <= 499; ++i)
    w->Context->serviceReport(MsgPane::SetPar, QString::asprintf("line %d", i), MsgKind::Green);
  w->Context->serviceReport(MsgPane::SetPar, "line 500", MsgKind::Red);
  EXPECT_EQ(w->Page_Param->REdit_ParaOprInfo->document()->blockCount(), 500);
  EXPECT_EQ(w->Page_Param->REdit_ParaOprInfo->document()->lastBlock().text(), "line 500");
  EXPECT_EQ(lineColor(w->Page_Param->REdit_ParaOprInfo, 499), QColor(255, 0, 0));
  // The 501st message clears the pane and becomes its only line, so the pane never holds more than
  // 500 lines.
  w->Context->serviceReport(MsgPane::SetPar, "line 501", MsgKind::Orange);
  EXPECT_EQ(w->Page_Param->REdit_ParaOprInfo->toPlainText(), "line 501")
      << "cleared first, then the only line";
  EXPECT_EQ(lineColor(w->Page_Param->REdit_ParaOprInfo, 0), QColor(218, 128, 0));

  // Control characters other than tab cannot be shown.
  w->Context->serviceReport(MsgPane::HDInfo, QString("bad") + QChar(0x07) + "bell", MsgKind::Blue);
  w->Context->serviceReport(MsgPane::HDInfo, "tab\tok", MsgKind::Green);
  EXPECT_EQ(w->Page_History->REdit_HD_Info->toPlainText(), "Illegal character!\ntab\tok");
  EXPECT_EQ(lineColor(w->Page_History->REdit_HD_Info, 0), QColor(0, 0, 255)) << "in the message's colour";
  // The flag switches the replacement text to Chinese; ESC is another refused control character.
  w->Context->LanguageFlg = true;
  w->Context->serviceReport(MsgPane::DevMaInfo, QString("x") + QChar(0x1B), MsgKind::Red);
  EXPECT_EQ(w->Page_Device->REdit_DevMaInfo->toPlainText(), QString::fromUtf8("非法字符!"));
}

TEST_F(StatusFixture, FrameLogLinesCarryMillisecondStamp) {
  // Each stamp carries milliseconds after a colon and a dash before the frame. Both lines share
  // 123 ms because the clock does not move.
  w->REditCommFrameDisp("Tx->: 7E 01 33 01 00", MsgKind::Blue);
  w->REditCommFrameDisp("Rx<-: 7E 01", MsgKind::Green);
  EXPECT_EQ(w->REdit_CommFrame->toPlainText(),
            "[2026-03-04 10:20:30:123]-Tx->: 7E 01 33 01 00\n[2026-03-04 10:20:30:123]-Rx<-: 7E 01");
  EXPECT_EQ(lineColor(w->REdit_CommFrame, 0), QColor(0, 0, 255));
  EXPECT_EQ(lineColor(w->REdit_CommFrame, 1), QColor(0, 128, 0));
}

TEST_F(StatusFixture, FrameLogSwitchShowsHidesAndKeepsItsHeight) {
  // A shown window is needed so that the layout gives real sizes. While the log is off, the switch
  // reads "Hide", and the closed panel equals the info and status boxes plus 2 px.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(w->REdit_CommFrame->isHidden());
  EXPECT_FALSE(w->Context->Link.frameLogOn);
  EXPECT_EQ(w->Page_Config->CBox_ShowCommFrame->text(), "Hide");
  const int closedPanel = w->SBox_CommDisp->height();
  EXPECT_EQ(closedPanel, w->SBox_Info->height() + w->SBox_Status->height() + 2);

  w->Page_Config->CBox_ShowCommFrame->click();
  EXPECT_EQ(w->Page_Config->CBox_ShowCommFrame->text(), "Show");
  EXPECT_TRUE(w->Context->Link.frameLogOn);
  // qWait lets the layout settle before visibility and heights are read.
  QTest::qWait(20);
  EXPECT_TRUE(w->REdit_CommFrame->isVisible());

  // The user drags the splitter: the log grows to 200 px.
  const int total = w->Split_Main->sizes().value(0) + w->Split_Main->sizes().value(1);
  const int panel = 200 + w->SBox_Info->height() + w->SBox_Status->height() + 2;
  w->Split_Main->setSizes({total - panel, panel});
  QTest::qWait(20);
  const int dragged = w->REdit_CommFrame->height();
  EXPECT_NEAR(dragged, 200, 3);

  // Switching off shrinks the panel back to its closed height. The pages, the splitter handle and
  // the panel then fill the splitter exactly.
  w->Page_Config->CBox_ShowCommFrame->click();
  QTest::qWait(20);
  EXPECT_FALSE(w->REdit_CommFrame->isVisible());
  EXPECT_EQ(w->SBox_CommDisp->height(), closedPanel);
  // The pages take the room back: the panel sits at the bottom with no gap above or below it.
  EXPECT_EQ(w->SBox_CommDisp->geometry().bottom(), w->Split_Main->height() - 1);
  EXPECT_EQ(w->PageCtrl_Config->height() + w->Split_Main->handleWidth() + closedPanel,
            w->Split_Main->height());
  // Switching on again restores the dragged height, not the initial one.
  w->Page_Config->CBox_ShowCommFrame->click();
  QTest::qWait(20);
  EXPECT_NEAR(w->REdit_CommFrame->height(), dragged, 3) << "the height it had when switched off";
}

// A frame longer than the pane is wide wraps: the latest line shows from its stamp on, with no
// sideways scrolling that would hide the stamp and the direction.
TEST_F(StatusFixture, LongFrameWrapsSoItsStampStaysInView) {
  // The smallest window gives the narrowest pane. The frame is "Rx<-:" plus 300 bytes of three
  // characters each, 905 characters in all; i & 0xFF wraps the byte value after 255.
  w->resize(w->minimumSize());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->Page_Config->CBox_ShowCommFrame->click();
  QString frame = "Rx<-:";
  for (int i = 0; i < 300; ++i)
    frame += QString::asprintf(" %02X", i & 0xFF);
  w->REditCommFrameDisp(frame, MsgKind::Green);
  w->REditCommFrameDisp(frame, MsgKind::Green);
  QTest::qWait(20);
  // A horizontal scroll range of zero shows that the long lines wrap instead of scrolling
  // sideways.
  EXPECT_EQ(w->REdit_CommFrame->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(w->REdit_CommFrame->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(w->REdit_CommFrame->document()->blockCount(), 2) << "one line each, however they wrap";
}

TEST_F(StatusFixture, ClockBlinksItsLastColonAndFollowsTheLanguage) {
  // The two readings differ only in the milliseconds, 600 and 100. The first shows the last colon,
  // the second a space in its place.
  env.clock = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7, 600));
  w->Timer_TimeTimer();
  EXPECT_EQ(w->Label_Time->text(), "Time: 2026-03-04 09:05:07");
  env.clock = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 8, 100));
  w->Timer_TimeTimer();
  EXPECT_EQ(w->Label_Time->text(), "Time: 2026-03-04 09:05 08");
  // The 25-character text needs at least 200 px at 8 px per character.
  EXPECT_GE(w->Label_Time->width(), 8 * w->Label_Time->text().size());
  // The prefix changes at the next tick without the clock moving.
  w->Context->LanguageFlg = true;
  w->Timer_TimeTimer();
  EXPECT_EQ(w->Label_Time->text(), QString::fromUtf8("时间: 2026-03-04 09:05 08"));
}

// The status line's prefix follows a language switch at once: idle, standing and mid-blink.
TEST_F(StatusFixture, LanguageSwitchChangesThePrefixAtOnce) {
  // Goes through the language box and its change handler, as a user does, not through LanguageFlg
  // alone.
  const auto switchTo = [this](bool chinese) {
    w->Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
    w->Page_Config->CBox_LanguageChange();
  };
  w->HintInfoDisp("Port opened successfully!", MsgKind::Green);
  // Moves the clock 20 s so that the first message expires; later stamps read 20 s after the
  // fixture's start.
  advance(20);
  w->Timer_HintStampTimer();
  ASSERT_EQ(w->Label_Hint->text(), "Status: ");
  switchTo(true);
  EXPECT_EQ(w->Label_Hint->text(), QString::fromUtf8("状态: "));
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(0, 0, 0)) << "the colour stays";
  switchTo(false);
  EXPECT_EQ(w->Label_Hint->text(), "Status: ");

  // A standing message is rewritten in place: only the prefix changes and the stamp is kept.
  // HintText follows, so the blink later restores the new text.
  w->HintInfoDisp("Port opened successfully!", MsgKind::Green);
  switchTo(true);
  const QString chinese = QString::fromUtf8("状态: Port opened successfully! [2026-03-04 10:20:50]");
  EXPECT_EQ(w->Label_Hint->text(), chinese);
  EXPECT_EQ(w->HintText, chinese);
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(0, 128, 0));
  // The text is 51 characters, plus 2 for its two Chinese characters, so the label needs at least
  // 530 px.
  EXPECT_GE(w->Label_Hint->width(), 10 * (chinese.size() + 2))
      << "10 px per byte, two for each Chinese character";

  // Switched while the text blinks away: it stays blank and comes back with the new prefix.
  switchTo(false);
  // The first tick shows the text and the second blanks it. A switch during the blank leaves the
  // line blank, and the next tick shows the text with the new prefix.
  w->Timer_HintTimer();
  w->Timer_HintTimer();
  ASSERT_EQ(w->Label_Hint->text(), "");
  switchTo(true);
  EXPECT_EQ(w->Label_Hint->text(), "");
  w->Timer_HintTimer();
  EXPECT_EQ(w->Label_Hint->text(), chinese);
}
