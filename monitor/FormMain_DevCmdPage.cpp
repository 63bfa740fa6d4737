// The configuration page's controls as the device commands see them: each field is one control,
// read and written as text; the warning box goes through the window's message-box seam.
#include "FormMain_DevCmd.h"
#include "MultiMonitor.h"

#include "DevCmdRun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// At most one pointer is set for each field, and an all-null value means the field has no control
// on this page. fieldRead and fieldWrite test the pointers in the order spin, edit, list, label.
struct FieldControl {
  QSpinBox *spin = nullptr;
  QLineEdit *edit = nullptr;
  QComboBox *list = nullptr; // item index
  QLabel *label = nullptr;
};

// Each field maps to exactly one control. ParTargetAdr, and any value the switch does not name,
// falls through to an all-null result, so reading it gives an empty string and writing it does
// nothing.
FieldControl controlOf(TForm_Main &w, DevField f) {
  switch (f) {
  case DevField::TargetAdr:
    return {nullptr, nullptr, w.CBox_TargetAdrC, nullptr};
  case DevField::ParTargetAdr: // the parameter page's list; that page runs its own command
    return {};
  case DevField::FullCap:
    return {w.CSEdit_FullCap, nullptr, nullptr, nullptr};
  case DevField::RemainCap:
    return {w.CSEdit_RemainCapacity, nullptr, nullptr, nullptr};
  case DevField::NominalCap:
    return {w.CSEdit_NominalCapacity, nullptr, nullptr, nullptr};
  case DevField::SnCode:
    return {nullptr, w.Edit_SnCode, nullptr, nullptr};
  case DevField::PcbBarCode:
    return {nullptr, w.Edit_PcbBarCode, nullptr, nullptr};
  case DevField::CurSampCoeff:
    return {nullptr, w.Edit_CurSampCoeff, nullptr, nullptr};
  case DevField::BmsTime:
    return {nullptr, nullptr, nullptr, w.Label_BmsTime};
  case DevField::CellCntIdx:
    return {nullptr, nullptr, w.CBox_CellCnt, nullptr};
  case DevField::ShuntScale:
    return {w.CSEdit_ShuntScale, nullptr, nullptr, nullptr};
  case DevField::ShuntVolt:
    return {w.CSEdit_ShuntVolt, nullptr, nullptr, nullptr};
  case DevField::HeatOnTemp:
    return {nullptr, w.Edit_HeatOnTemp, nullptr, nullptr};
  case DevField::HeatOffTemp:
    return {nullptr, w.Edit_HeatOffTemp, nullptr, nullptr};
  case DevField::PcsProt:
    return {w.CSEdit_PcsProt, nullptr, nullptr, nullptr};
  }
  return {};
}

// A spin edit gives its value as decimal text, and a list gives its item index (the third item
// gives "2"). An edit or a label gives its text as it stands. A field without a control reads as
// an empty string.
QString fieldRead(TForm_Main &w, DevField f) {
  const FieldControl c = controlOf(w, f);
  if (c.spin)
    return QString::number(c.spin->value());
  if (c.edit)
    return c.edit->text();
  if (c.list)
    return QString::number(c.list->currentIndex());
  return c.label ? c.label->text() : QString();
}

// Only spin edits, edits and labels take a write, so text sent to a list field has no effect.
void fieldWrite(TForm_Main &w, DevField f, const QString &text) {
  const FieldControl c = controlOf(w, f);
  if (c.spin) {
    // toInt yields 0 for text that is not a number, so "abc" sets the spin edit to 0, or to its
    // minimum if 0 is out of range.
    c.spin->setValue(text.toInt()); // the spin edit keeps it within its range
  } else if (c.edit) {
    c.edit->setText(text);
  } else if (c.label) {
    c.label->setText(text);
    // The label is resized to fit the new text, which may be longer or shorter than the old.
    c.label->adjustSize();
  }
}

} // namespace

// The page's callbacks capture the window by reference and reach the controls only through
// controlOf, so DevCmdRun sees the page purely as fields of text.
void DevCmdClick(TForm_Main &w, DevCmd cmd) {
  DevCmdPage page;
  page.read = [&w](DevField f) { return fieldRead(w, f); };
  page.write = [&w](DevField f, const QString &text) { fieldWrite(w, f, text); };
  page.warn = [&w](const QString &title, const QString &text) {
    w.ShowMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
  };
  // Clearing the device-information pane is what the command asks for when it needs a fresh pane.
  page.clearDevMaInfo = [&w] { w.REdit_DevMaInfo->clear(); };
  page.codec = &w.Codec();
  // DevCmds is dereferenced with no check, so the window's command state must exist before any
  // click arrives here.
  page.waitCapMs = w.DevCmds->waitCapMs;
  DevCmdRun(w, cmd, page);
}
