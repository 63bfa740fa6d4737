#pragma once
// Orvane's application object: an exception that escapes an event handler is shown in a message
// box and the event loop goes on.
#include <QApplication>
#include <functional>

class OrvaneApplication : public QApplication {
public:
  OrvaneApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

  // Shows the text of an escaped exception.
  std::function<void(const QString &message)> showException;

  // Runs one delivery; an exception it throws is shown (any other thrown object with an empty
  // text) and the delivery counts as not handled.
  static bool deliver(const std::function<bool()> &delivery,
                      const std::function<void(const QString &)> &show);
};
