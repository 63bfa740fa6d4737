// Small factories for the window's and the pages' controls.
#include "FormBuild.h"

#include <QHeaderView>

namespace formbuild {

// The label is sized to its text, then moved so its height is centred on a kRowH row. A 16-pixel
// label at rowY 8 lands at 8 + (24 − 16) / 2 = 12.
QLabel *label(QWidget *parent, const char *name, int x, int rowY, const QString &text) {
  auto *l = named<QLabel>(parent, name);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->adjustSize();
  l->move(x, rowY + (kRowH - l->sizeHint().height()) / 2);
  return l;
}

QComboBox *combo(QWidget *parent, const char *name, int x, int y, int w) {
  auto *c = named<QComboBox>(parent, name);
  c->setEditable(false);
  // The list cannot be typed into, so only its items can be chosen. At most 16 items show before
  // it scrolls.
  c->setMaxVisibleItems(16);
  c->setGeometry(x, y, w, kRowH);
  return c;
}

QPushButton *button(QWidget *parent, const char *name, int x, int y, int w, int h) {
  auto *b = named<QPushButton>(parent, name);
  b->setGeometry(x, y, w, h);
  return b;
}

QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int w) {
  auto *e = named<QLineEdit>(parent, name);
  e->setGeometry(x, y, w, kRowH);
  return e;
}

QGroupBox *group(QWidget *parent, const char *name, int x, int y, int w, int h) {
  auto *g = named<QGroupBox>(parent, name);
  g->setGeometry(x, y, w, h);
  return g;
}

QCheckBox *check(QWidget *parent, const char *name, int x, int y, int w) {
  auto *c = named<QCheckBox>(parent, name);
  c->setGeometry(x, y, w, kRowH);
  return c;
}

QSpinBox *spin(QWidget *parent, const char *name, int x, int y, int w, int min, int max, int value) {
  auto *s = named<QSpinBox>(parent, name);
  s->setRange(min, max);
  s->setValue(value);
  s->setGeometry(x, y, w, kRowH);
  return s;
}

// The grid has no headers and 20-pixel rows, cannot be edited in place, and selects one cell at a
// time.
QTableWidget *grid(QWidget *parent, const char *name, int cols, int rows) {
  auto *g = named<QTableWidget>(parent, name);
  g->setColumnCount(cols);
  g->setRowCount(rows);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(20);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setWordWrap(false);
  return g;
}

QTextEdit *pane(QWidget *parent, const char *name) {
  auto *p = named<QTextEdit>(parent, name);
  p->setReadOnly(true);
  // The pane shows text only as plain text, and the user cannot change it.
  p->setAcceptRichText(false);
  // Long lines (frames of a few hundred bytes) wrap at the pane's width, so the newest line shows
  // from its start rather than scrolled sideways to its end.
  p->setLineWrapMode(QTextEdit::WidgetWidth);
  // Breaking anywhere as well as at word boundaries lets a long unbroken run, such as a hex frame,
  // wrap mid-token.
  p->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return p;
}

// The box is a bare named container that other controls use as their parent.
QWidget *box(QWidget *parent, const char *name) {
  return named<QWidget>(parent, name);
}

} // namespace formbuild
