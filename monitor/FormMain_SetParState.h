#pragma once
// State of the parameter page behind TForm_Main's SetPar pointer: the selected parameter and the
// event filter that turns the page's key and focus events into its handlers.
#include "ParOperations.h"

#include <QObject>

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
  SetParEventFilter *events = nullptr; // owned by the window
};
