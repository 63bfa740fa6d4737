// The program's file dialogs, answered by the test seam when one is set.
#include "AppContext.h"

#include <QFileDialog>

QString AppContext::ShowFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                                   const QString &filter) {
  if (Env.fileDialog)
    return Env.fileDialog(kind, title, folder, filter);
  if (kind == FileDialogKind::Open)
    return QFileDialog::getOpenFileName(DialogParent, title, folder, filter);
  return QFileDialog::getSaveFileName(DialogParent, title, folder, filter);
}
