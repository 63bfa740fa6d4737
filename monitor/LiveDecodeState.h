#pragma once
// The live monitor's working state that the window keeps behind one pointer: the decode results
// of the pack being polled, the record chains, the extra rows of "TelemetryCustom.ini".
#include <QObject>

#include "LiveDecode.h"
#include "RecordFile.h"

class TForm_Main;

namespace live {

// Raises and clears the window's grid focus flags on focus in and out.
class FocusFlagFilter : public QObject {
public:
  explicit FocusFlagFilter(QObject *parent) : QObject(parent) {}
  void watch(QObject *grid, bool *flag);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QList<QPair<QObject *, bool *>> watched_;
};

struct LiveMonitorState {
  PackDecode pack;
  TelemetryCustom custom;
  RecordChains records;
  FocusFlagFilter *focusFilter = nullptr; // owned by the window
};

} // namespace live
