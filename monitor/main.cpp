// Orvane's entry: the main window, then the (hidden) warning dialog, then the event loop.
#include "FormMain_Application.h"
#include "MultiMonitor.h"
#include "Warning.h"

#include <exception>

int main(int argc, char **argv) {
  OrvaneApplication app(argc, argv);
  try {
    TForm_Main formMain;
    TForm_Warning formWarning;
    formMain.show();
    app.exec();
  } catch (const std::exception &e) {
    app.showException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    app.showException(QString());
  }
  return 0;
}
