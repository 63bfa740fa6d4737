// Sets Orvane's unlock password: reads six digits from the first line of standard input and writes
// their salted hash into Unlock.zvini in the given folder (default: this program's folder, which is
// Orvane's). The password itself is never printed.
#include "UnlockPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);

  QString folder = QCoreApplication::applicationDirPath();
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) {
      folder = args[++i];
    } else {
      err << "usage: SetUnlockPassword [--dir FOLDER] < password-line\n";
      return 64;
    }
  }
  if (!QDir(folder).exists()) {
    err << "No such folder: " << folder << "\n";
    return 2;
  }

  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) {
    err << "Cannot read standard input\n";
    return 2;
  }
  QByteArray line = input.readLine(64);
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  const QString password = QString::fromLatin1(line);
  line.fill('\0');

  switch (UnlockPassword::store(folder, password)) {
  case UnlockPassword::StoreResult::Ok:
    err << "Unlock password set in " << QDir(folder).filePath(UnlockPassword::fileName()) << "\n";
    return 0;
  case UnlockPassword::StoreResult::NotSixDigits:
    err << "The unlock password must be exactly six digits; nothing was changed.\n";
    return 1;
  case UnlockPassword::StoreResult::WriteFailed:
    break;
  }
  err << "Cannot write " << QDir(folder).filePath(UnlockPassword::fileName()) << "\n";
  return 2;
}
