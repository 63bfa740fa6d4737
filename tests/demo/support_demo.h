#pragma once
// The demo scripts' folder layout and the demo device's program, as the scripts run them.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in test messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
  return os << s.toStdString();
}

// Lays out a demo folder as the demo script does (`<script> <build dir> --prepare`, the folder
// named by dirVariable); empty on success, else the script's output.
inline QString prepareDemoFolder(const QString &script, const QString &dirVariable, const QString &dir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(dirVariable, dir);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("bash", {QStringLiteral(DEMO_SCRIPTS "/") + script, QStringLiteral(DEMO_BUILD_DIR), "--prepare"});
  if (!p.waitForFinished(30000))
    return script + " did not finish within 30 s";
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return script + " failed: " + QString::fromLocal8Bit(p.readAll());
  return QString();
}

// The demo's device program on a folder: its terminal is the first line of its stdout; what it
// tells the user (stderr) is collected.
class DemoDevice {
public:
  explicit DemoDevice(const QString &folder) {
    process_.start(QStringLiteral(DEMO_DEVICE), {folder});
    QDeadlineTimer deadline(10000);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
      process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    if (process_.canReadLine())
      tty_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    process_.setReadChannel(QProcess::StandardError); // the waits below are for what it tells
  }
  ~DemoDevice() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  QString tty() const { return tty_; }
  void type(const QByteArray &keys) {
    process_.write(keys);
    process_.waitForBytesWritten(5000);
  }
  // Everything it told the user so far.
  QString told() {
    told_ += QString::fromLocal8Bit(process_.readAllStandardError());
    return told_;
  }
  // Waits up to timeoutMs for `text` among what it told.
  bool waitToTell(const QString &text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!told().contains(text)) {
      if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
        return false;
      process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
  }
  // Ends it as the demo script does when the program closes; true when it ended by itself.
  bool stop() {
    process_.terminate();
    const bool ended = process_.waitForFinished(10000);
    told();
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

private:
  QProcess process_;
  QString tty_;
  QString told_;
};
