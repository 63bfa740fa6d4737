#pragma once
// Live-monitor fixture: the main window with the real Comm library on a pseudo-terminal whose
// other end is the simulated BMS bus with the pack model behind it. Ticks are driven by calling
// the monitor's pollTick directly; the millisecond tick is injected. The window talks to the bus in
// step (LockstepComm), so the short poll waits never race the bus's thread.
#include "window_fixture.h"

#include "BatInfoPage.h"
#include "MultiPacksPage.h"
#include "PackModel.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "Tick.h"
#include "lockstep_comm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

constexpr int kLiveCom = 3; // COM3 -> the pseudo-terminal

class LiveTest : public ::testing::Test {
protected:
  static constexpr int32_t kAnswerWaitMs = 3000;
  static constexpr int32_t kSilenceWaitMs = 150;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    tick = 1000;
    SetTickClock([this] { return tick; });
    PortMap::setPort(kLiveCom, pty.slavePath());
    model.attach(bus);
    ASSERT_TRUE(bus.start());
  }
  void TearDown() override {
    w.reset();
    bus.stop();
    SetTickClock({});
  }

  // Window connected to COM3 with a short byte interval, poll waits shortened. pagesLater: the
  // program's way, the pages that do not show at start are built after the first frame.
  void openWindow(bool chinese = false, bool pagesLater = false) {
    TFormMainEnv e = env.env();
    e.deferHiddenPages = pagesLater;
    w = std::make_unique<TForm_Main>(e);
    ASSERT_TRUE(w->Context->Link.commApiOk) << "libComm.so beside the test program";
    if (chinese)
      chooseChinese(*w);
    ASSERT_NO_FATAL_FAILURE(connectPort(*w, QStringLiteral("COM3")));
    lockstep = std::make_unique<LockstepComm>(*w->Context->CommDll, bus);
    w->Context->Link.commApi = lockstep.get();
    // An answer ends the wait as soon as it is whole, so a generous bound costs nothing while
    // the packs answer and keeps a loaded machine (or a checking build) from missing one.
    w->Context->Monitor->poll().ttWaitMs = kAnswerWaitMs;
    w->Context->Monitor->poll().versionWaitMs = kAnswerWaitMs;
    for (QTimer *t : w->findChildren<QTimer *>())
      t->stop();
    w->Context->Monitor->timersStop();
  }

  // For exchanges meant to go unanswered: a silent pack costs the whole wait, so keep it short.
  void expectSilence() {
    w->Context->Monitor->poll().ttWaitMs = kSilenceWaitMs;
    w->Context->Monitor->poll().versionWaitMs = kSilenceWaitMs;
  }
  void expectAnswers() {
    w->Context->Monitor->poll().ttWaitMs = kAnswerWaitMs;
    w->Context->Monitor->poll().versionWaitMs = kAnswerWaitMs;
  }

  // Sequence of n addresses from start, as the buttons make it.
  void addSequence(int start, int n) {
    w->Page_BatInfo->CBox_StartAdr->setCurrentIndex(start);
    w->Page_BatInfo->CBox_PacksNumber->setCurrentIndex(n - 1);
    w->Page_BatInfo->But_MultiAdditionClick();
  }

  // A click on the battery-information tab.
  void clickBatInfo() {
    w->PageCtrl_Config->setCurrentIndex(1);
    w->PageCtrl_ConfigMouseUp();
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      tick += 200;
      w->Context->Monitor->pollTick();
    }
  }

  QString cell(QTableWidget *g, int r, int c) const {
    const QTableWidgetItem *item = g->item(r, c);
    return item ? item->text() : QString();
  }

  std::vector<uint8_t> requestAddresses() const {
    std::vector<uint8_t> a;
    for (const SimBms::Request &r : bus.requests())
      a.push_back(r.address);
    return a;
  }

  WindowEnv env;
  PtyPair pty;
  SimBms bus{pty};
  PackModel model;
  std::unique_ptr<LockstepComm> lockstep; // outlives the window, which closes the port through it
  std::unique_ptr<TForm_Main> w;
  uint32_t tick = 0;
};
