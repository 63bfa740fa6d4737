#pragma once
// Input as a user gives it while a run holds the window: events waiting in the queue, not direct
// calls. A line that forwards to the real one and queues such input at its first write, while the
// run is under way.
#include "DllLoad.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

// A left click (press and release at `at`, the centre by default) queued for widget.
inline void queueClick(QWidget *widget, QPoint at = QPoint(-1, -1)) {
  const QPoint pos = at == QPoint(-1, -1) ? widget->rect().center() : at;
  const QPoint global = widget->mapToGlobal(pos);
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

class InputDuringRunLine : public ForwardingCommApi {
public:
  InputDuringRunLine(ICommApi &real, std::function<void()> queueInput)
      : ForwardingCommApi(real), queueInput_(std::move(queueInput)) {}
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    if (queueInput_) {
      queueInput_();
      queueInput_ = nullptr;
    }
    return ForwardingCommApi::CommOutputByte(bytes, count);
  }

private:
  std::function<void()> queueInput_;
};
