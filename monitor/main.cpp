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
// Runs a function once, from the event loop, after the watched window's first paint.
class AfterFirstFrame : public QObject {
public:
  AfterFirstFrame(QWidget *window, std::function<void()> run) : run_(std::move(run)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && run_) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        auto run = std::move(run_);
        run_ = nullptr;
        run();
      });
    }
    return false;
  }

private:
  std::function<void()> run_;
};
} // namespace

int main(int argc, char **argv) {
  OrvaneApplication app(argc, argv);
  try {
    // The pages that do not show at start and the warning dialog wait until the first frame is
    // up: nobody sees them at start-up, so the window shows sooner.
    TFormMainEnv env;
    env.deferHiddenPages = true;
    TForm_Main formMain(env);
    std::unique_ptr<TForm_Warning> formWarning;
    AfterFirstFrame warningLater(&formMain,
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
