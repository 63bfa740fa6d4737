// Orvane's entry: the main window, then the (hidden) warning dialog, then the event loop.
#include "FormMain_Application.h"
#include "MultiMonitor.h"
#include "Warning.h"

#include <QEvent>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

namespace {
// Runs a function once, from the event loop, after the window's first paint and its deferred
// pages: those come first, a step a pass, and a ping or click between them waits for one step
// only, not also for this function.
class AfterLatePages : public QObject {
public:
  AfterLatePages(TForm_Main *window, std::function<void()> run) : window_(window), run_(std::move(run)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && run_) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { runOnceBuilt(); });
    }
    return false;
  }

private:
  void runOnceBuilt() {
    // Bounded, should a step have stopped the building (an error shown from a handler).
    if ((!window_->BatInfoPageBuilt() || !window_->ServicePagesBuilt()) && ++passes_ < kMaxPasses) {
      QTimer::singleShot(0, this, [this] { runOnceBuilt(); });
      return;
    }
    auto run = std::move(run_);
    run_ = nullptr;
    run();
  }
  static constexpr int kMaxPasses = 200;
  TForm_Main *window_;
  std::function<void()> run_;
  int passes_ = 0;
};
} // namespace

int main(int argc, char **argv) {
  OrvaneApplication app(argc, argv);
  try {
    // The pages that do not show at start and the warning dialog wait until the first frame is
    // up (the dialog also until the pages are built): nobody sees them at start-up, so the window
    // shows and answers sooner.
    TFormMainEnv env;
    env.deferHiddenPages = true;
    TForm_Main formMain(env);
    std::unique_ptr<TForm_Warning> formWarning;
    AfterLatePages warningLater(&formMain,
                                [&formWarning] { formWarning = std::make_unique<TForm_Warning>(); });
    formMain.show();
    app.exec();
  } catch (const std::exception &e) {
    app.showException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    app.showException(QString());
  }
  return 0;
}
