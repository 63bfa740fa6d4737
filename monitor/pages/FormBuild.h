#pragma once
// Small factories for the window's and the pages' controls: each control gets its member name as
// its objectName and a fixed place, as on the window's form.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

namespace formbuild {

constexpr int kRowH = 24;    // height of a list, edit or spin box
constexpr int kButtonH = 28; // height of a button

template <class W> W *named(QWidget *parent, const char *name) {
  auto *w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A plain-text label whose top is centred on a row that starts at rowY.
QLabel *label(QWidget *parent, const char *name, int x, int rowY, const QString &text = QString());
QComboBox *combo(QWidget *parent, const char *name, int x, int y, int w);
QPushButton *button(QWidget *parent, const char *name, int x, int y, int w, int h = kButtonH);
QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int w);
QGroupBox *group(QWidget *parent, const char *name, int x, int y, int w, int h);
QCheckBox *check(QWidget *parent, const char *name, int x, int y, int w);
QSpinBox *spin(QWidget *parent, const char *name, int x, int y, int w, int min, int max, int value);
QTableWidget *grid(QWidget *parent, const char *name, int cols, int rows);
QTextEdit *pane(QWidget *parent, const char *name);
QWidget *box(QWidget *parent, const char *name);

} // namespace formbuild

// Creates a control into the member of the same name.
#define FB_LABEL(member, parent, x, y) member = formbuild::label(parent, #member, x, y)
#define FB_COMBO(member, parent, x, y, w) member = formbuild::combo(parent, #member, x, y, w)
#define FB_BUTTON(member, parent, x, y, w) member = formbuild::button(parent, #member, x, y, w)
#define FB_EDIT(member, parent, x, y, w) member = formbuild::edit(parent, #member, x, y, w)
#define FB_GROUP(member, parent, x, y, w, h) member = formbuild::group(parent, #member, x, y, w, h)
#define FB_CHECK(member, parent, x, y, w) member = formbuild::check(parent, #member, x, y, w)
#define FB_SPIN(member, parent, x, y, w, mn, mx, v)                                                          \
  member = formbuild::spin(parent, #member, x, y, w, mn, mx, v)
#define FB_GRID(member, parent, c, r) member = formbuild::grid(parent, #member, c, r)
#define FB_PANE(member, parent) member = formbuild::pane(parent, #member)
#define FB_BOX(member, parent) member = formbuild::box(parent, #member)
