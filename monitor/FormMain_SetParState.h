#pragma once
// State of the parameter page behind TForm_Main's SetPar pointer: the selected parameter, the
// grids' focus flags, the reply wait and the event filter that turns the page's key and focus
// events into its handlers.
#include "ParOperations.h"
#include "ParRequests.h"

#include <QObject>
#include <cstdint>

class QTableWidget;
class TForm_Main;

class SetParEventFilter : public QObject {
public:
  explicit SetParEventFilter(TForm_Main &window);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TForm_Main &window_;
};

struct SetParState {
  ParSelection selection;
  SetParEventFilter *events = nullptr;   // owned by the window
  bool proParaFocus = false;             // the protection grid has the input focus
  bool alarmParaFocus = false;           // the alarm grid has the input focus
  int32_t replyWaitMs = kParReplyWaitMs; // receive wait of every parameter exchange (tests shorten it)
};

// The grid that shows a table.
QTableWidget *ParaGrid(const TForm_Main &w, ParTable page);
