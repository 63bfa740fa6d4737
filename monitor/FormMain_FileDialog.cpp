// The window's file dialogs, answered by the test seam when one is set.
#include "MultiMonitor.h"

#include <QFileDialog>

QString TForm_Main::ShowFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                                   const QString &filter) {
  if (Env.fileDialog)
    return Env.fileDialog(kind, title, folder, filter);
  if (kind == FileDialogKind::Open)
    return QFileDialog::getOpenFileName(this, title, folder, filter);
  return QFileDialog::getSaveFileName(this, title, folder, filter);
}
