#pragma once
// Parameter-page fixture: the main window with the real Comm library on a pseudo-terminal whose
// other end is the simulated BMS bus with a parameter store at address 1. File dialogs are
// answered from `dialogAnswer`; the receive wait is shortened so silent rows cost little.
#include "window_fixture.h"

#include "ParamPage.h"
#include "ParamStore.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "UnlockPassword.h"
#include "lockstep_comm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

constexpr int kParCom = 3; // COM3 -> the pseudo-terminal
constexpr int32_t kParTestWaitMs = 300;
inline const QString kTestPassword = QStringLiteral("428571");

struct PaneLine {
  QString text;
  QColor color;
};

class SetParTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    PortMap::setPort(kParCom, pty.slavePath());
    store.attach(bus);
    ASSERT_TRUE(bus.start());
  }
  void TearDown() override {
    w.reset();
    bus.stop();
  }

  // A window connected to COM3, English or Chinese.
  void openWindow(bool chinese = false, bool connect = true) {
    TFormMainEnv e = env.env();
    e.fileDialog = [this](FileDialogKind kind, const QString &, const QString &folder,
                          const QString &filter) {
      dialogs
          << QStringLiteral("%1|%2|%3").arg(kind == FileDialogKind::Open ? "open" : "save", folder, filter);
      return dialogAnswer;
    };
    w = std::make_unique<TForm_Main>(e);
    ASSERT_TRUE(w->Context->Link.commApiOk) << "libComm.so beside the test program";
    if (chinese)
      chooseChinese(*w);
    w->Page_Param->SetPar.replyWaitMs = kParTestWaitMs;
    w->Page_Config->Timer_Start->stop(); // connected below, not by a saved port
    if (!connect)
      return;
    ASSERT_NO_FATAL_FAILURE(connectPort(*w, QStringLiteral("COM3")));
    lockstep = std::make_unique<LockstepComm>(*w->Context->CommDll, bus);
    w->Context->Link.commApi = lockstep.get();
  }

  void unlock() {
    ASSERT_EQ(UnlockPassword::store(env.dir.path(), kTestPassword, 1000), UnlockPassword::StoreResult::Ok);
    w->Page_Param->Edit_SetParPwd->setText(kTestPassword);
    w->Page_Param->Edit_SetParPwdKeyUp();
    ASSERT_FALSE(w->Page_Param->But_ProtectParWholeWrite->isHidden());
  }

  static QString cell(QTableWidget *g, int r, int c) {
    const QTableWidgetItem *item = g->item(r, c);
    return item ? item->text() : QString();
  }
  // Grid row of a parameter by its English name (column 1 in English).
  static int gridRow(QTableWidget *g, const char *nameEn) {
    for (int r = 1; r < g->rowCount(); ++r) {
      if (cell(g, r, 1) == QLatin1String(nameEn))
        return r;
    }
    ADD_FAILURE() << "no row " << nameEn;
    return 0;
  }

  std::vector<PaneLine> logLines() const {
    std::vector<PaneLine> lines;
    const QTextDocument *doc = w->Page_Param->REdit_ParaOprInfo->document();
    if (doc->isEmpty())
      return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      const auto formats = b.textFormats();
      lines.push_back({b.text(), formats.isEmpty() ? QColor() : formats.first().format.foreground().color()});
    }
    return lines;
  }

  WindowEnv env;
  PtyPair pty;
  ParamStore store{1}; // before the bus, so it outlives the bus thread
  SimBms bus{pty};
  std::unique_ptr<LockstepComm> lockstep; // outlives the window, which closes the port through it
  std::unique_ptr<TForm_Main> w;
  QString dialogAnswer;
  QStringList dialogs;
};
