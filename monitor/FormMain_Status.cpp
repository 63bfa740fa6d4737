// Status line (colour, blink, 20 s expiry) and the clock of the information line.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "LabelColor.h"
#include "MsgKindColor.h"

#include <QLabel>
#include <QTimer>

namespace {
QString hintStamp(const QDateTime &t) {
  return QString::asprintf(" [%d-%02d-%02d %02d:%02d:%02d]", t.date().year(), t.date().month(),
                           t.date().day(), t.time().hour(), t.time().minute(), t.time().second());
}
} // namespace

// The status box spans the window; before the window first shows, its layout has not sized the
// box yet, and the window's width stands in.
int TForm_Main::HintRoomPx() const {
  const int boxWidth = SBox_Status->isVisible() ? SBox_Status->width() : width();
  return boxWidth - (Label_Hint ? Label_Hint->x() : 0);
}

bool TForm_Main::HintFits(const QString &text) const {
  if (!Label_Hint)
    return true;
  const QString shown = Tr("状态: ", "Status: ") + text + hintStamp(Now());
  return Label_Hint->fontMetrics().horizontalAdvance(shown) <= HintRoomPx();
}

void TForm_Main::HintTipSet(const QString &tip) {
  if (Label_Hint)
    Label_Hint->setToolTip(tip);
}

// 10 px per byte, or wider where the font needs it, so the text is never cut; no wider than the
// status box where the text fits in it.
void TForm_Main::HintLabelSize() {
  const int needed = Label_Hint->sizeHint().width();
  int labelWidth = qMax(10 * Codec().byteLength(Label_Hint->text()), needed);
  if (needed <= HintRoomPx())
    labelWidth = qMin(labelWidth, HintRoomPx());
  Label_Hint->resize(labelWidth, Label_Hint->height());
}

void TForm_Main::HintInfoDisp(const QString &text, MsgKind kind) {
  const QString stamp = hintStamp(Now());
  if (!Label_Hint)
    return;
  SetLabelTextColor(Label_Hint, MsgKindColor(kind));
  Label_Hint->setToolTip(QString()); // a tooltip belongs to the message it came with
  Label_Hint->setText(Tr("状态: ", "Status: ") + text + stamp);
  HintLabelSize();
  HintText = Label_Hint->text();
  HintBlinkCnt = 0;
  Timer_Hint->start();
  HintTime = LocalTimeSecondsNow();
  Timer_HintStamp->start();
}

// A message keeps its own words (given in the language of its time); only the prefix changes. The
// start-up text "Status:" has no blank after the colon, so the colon is where the prefix ends.
void TForm_Main::HintLanguageSwitch() {
  if (!Label_Hint)
    return;
  const QString from = Context->LanguageFlg ? QStringLiteral("Status:") : QString::fromUtf8("状态:");
  const QString to = Context->LanguageFlg ? QString::fromUtf8("状态:") : QStringLiteral("Status:");
  if (HintText.startsWith(from))
    HintText.replace(0, from.size(), to);
  const QString shown = Label_Hint->text();
  if (!shown.startsWith(from))
    return; // blank in a blink, or already in this language
  Label_Hint->setText(to + shown.mid(from.size()));
  HintLabelSize();
}

// The text is blank on odd counts: five 500 ms gaps from 1 s after the message, steady from 5.5 s.
void TForm_Main::Timer_HintTimer() {
  Label_Hint->setText(HintBlinkCnt % 2 ? QString() : HintText);
  const int before = HintBlinkCnt++;
  if (before >= 10) {
    Label_Hint->setText(HintText);
    Timer_Hint->stop();
    HintBlinkCnt = 0;
  }
}

// Wall-clock seconds with an unsigned difference: a clock set back resets the line at once.
void TForm_Main::Timer_HintStampTimer() {
  const uint32_t now = LocalTimeSecondsNow();
  if (static_cast<uint32_t>(now - HintTime) < 20u)
    return;
  Timer_HintStamp->stop();
  HintTime = now;
  SetLabelTextColor(Label_Hint, MsgKindColor(MsgKind::Black));
  Label_Hint->setToolTip(QString());
  Label_Hint->setText(Tr("状态: ", "Status: "));
}

// The last colon blinks: shown in the second half of each second, a blank in the first half.
void TForm_Main::Timer_TimeTimer() {
  const QDateTime t = Now();
  const QString head = Tr("时间: ", "Time: ");
  const char *format = t.time().msec() >= 500 ? "%d-%02d-%02d %02d:%02d:%02d" : "%d-%02d-%02d %02d:%02d %02d";
  const QString text = head + QString::asprintf(format, t.date().year(), t.date().month(), t.date().day(),
                                                t.time().hour(), t.time().minute(), t.time().second());
  Label_Time->setText(text);
  Label_Time->resize(qMax(8 * Codec().byteLength(text), Label_Time->sizeHint().width()),
                     Label_Time->height());
}
