// The live monitor's glue: the poll's timer feeding the step machine (live/LivePoll.h), the
// battery-information page showing what each tick publishes, the record of each publish, and the
// clearing of stale data.
#include "AnsiCodec.h"
#include "BatInfoPage.h"
#include "MultiMonitor.h"
#include "Tick.h"

#include <QLabel>
#include <QTextCodec>
#include <QTimer>

// One tick of the poll: the machine exchanges one request over the line (or publishes), the
// window shows what the tick says.
void TForm_Main::Timer_BatInfoTimer() {
  if (BatInfoStopFlg) {
    Timer_BatInfo->stop();
    return;
  }
  Timer_BatInfo->stop();
  live::PollSettings settings;
  settings.chinese = Context->LanguageFlg;
  settings.englishOs = Context->EnglishOSFlg;
  settings.codec = QTextCodec::codecForName(Codec().codecName());
  const live::PollTick tick = live::LivePollRun(Poll, Context->Link, GetTickCnt(), settings);
  LiveTickShow(tick);
}

void TForm_Main::LiveTickShow(const live::PollTick &tick) {
  Page_BatInfo->TickShow(tick);
  if (tick.versionRead) {
    const QString text = QStringLiteral("BMS: ") + tick.version;
    Label_BmsVer->setText(text);
    // 8 pixels per character, or the text's own width where this system's font is wider.
    Label_BmsVer->resize(qMax(8 * int(text.size()), Label_BmsVer->sizeHint().width()),
                         Label_BmsVer->height());
  }
  for (const live::PollMessage &m : tick.messages)
    HintInfoDisp(m.text, m.kind);
  switch (tick.end) {
  case live::TickEnd::Exchanged:
    Timer_BatInfo->start();
    break;
  case live::TickEnd::Published:
    Page_BatInfo->PublishShow(tick, Now());
    Timer_ClrBatInfo->start();
    LiveRecordWrite(uint16_t(tick.index));
    Timer_BatInfo->start();
    break;
  default: // the poll stays off: an empty sequence, or a line that cannot carry the request
    break;
  }
}

void TForm_Main::Timer_ClrBatInfoTimer() {
  if (!Poll.staleDue(GetTickCnt()))
    return;
  Page_BatInfo->StaleClear();
  Timer_ClrBatInfo->stop();
}
