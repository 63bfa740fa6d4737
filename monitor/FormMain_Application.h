#pragma once
// Orvane's application object: an exception that escapes an event handler is shown in a message
// box and the event loop goes on.
#include <QApplication>
#include <functional>

class OrvaneApplication : public QApplication {
public:
  OrvaneApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

  // Shows the text of an escaped exception; tests replace it.
  std::function<void(const QString &message)> showException;
};
