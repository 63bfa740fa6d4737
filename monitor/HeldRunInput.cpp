/*
 * Drops the user input queued while a run held the thread. A temporary application-wide filter
 * swallows those event types for one processEvents pass, and every other queued event is
 * delivered.
 */
#include "HeldRunInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace {

// True for mouse, wheel, key, shortcut, context-menu, touch, tablet and gesture events.
bool isUserInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonRelease:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
  case QEvent::TabletPress:
  case QEvent::TabletMove:
  case QEvent::TabletRelease:
  case QEvent::Gesture:
    return true;
  default:
    return false;
  }
}

class InputSwallower : public QObject {
public:
  // Returning true stops the event from reaching any object.
  bool eventFilter(QObject *, QEvent *event) override { return isUserInput(event->type()); }
};

} // namespace

void DiscardQueuedInput() {
  QCoreApplication *const app = QCoreApplication::instance();
  if (!app)
    return;
  // The filter lives on the stack and is removed before it goes out of scope.
  InputSwallower swallower;
  app->installEventFilter(&swallower);
  // One pass only, so input posted during it may still wait.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&swallower);
}
