// Layout and caption rules the pages share.
#include "PageLayout.h"

#include "AnsiCodec.h"
#include "Captions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTabWidget>

namespace {
// Room between a label's drawn text and its input when the text is wider than the byte formula.
constexpr int kLabelGap = 4;
} // namespace

int InputLeftAfterLabel(const QWidget *label, const AnsiCodec &codec) {
  QString caption;
  if (auto *l = qobject_cast<const QLabel *>(label))
    caption = l->text();
  // A widget that is not a label gives an empty caption, so the formula gives x + 6. A 10-byte
  // caption at x 8 gives 8 + 70 + 6 = 84.
  const int byFormula = label->x() + 7 * codec.byteLength(caption) + 6;
  const int drawnRight = label->x() + label->sizeHint().width() + kLabelGap;
  // The larger edge wins: if the drawn text ends at 96, the input starts at 96 rather than 84.
  return qMax(byFormula, drawnRight);
}

int InputLeftAfterCheckBox(const QCheckBox *box, const AnsiCodec &codec) {
  // For a 9-byte caption at x 10, the formula gives 10 + 63 + 20 = 93.
  const int byFormula = box->x() + 7 * codec.byteLength(box->text()) + 20;
  const int drawnRight = box->x() + box->sizeHint().width() + kLabelGap;
  return qMax(byFormula, drawnRight);
}

void PlaceInputsAfterLabels(QWidget *page, const AnsiCodec &codec) {
  for (QLabel *label : page->findChildren<QLabel *>()) {
    QWidget *input = label->buddy();
    // Only x changes; y keeps the layout's row. Labels without a buddy are left alone.
    if (input)
      input->move(InputLeftAfterLabel(label, codec), input->y());
  }
}

void GrowToBoxEdge(std::initializer_list<QLabel *> displays) {
  for (QLabel *display : displays) {
    const int room = display->parentWidget()->width() - display->x() - 6;
    // The right edge sits 6 px inside the parent. A caption wider than that room keeps its hint
    // width, so it is never cut below its own text.
    display->resize(qMax(display->sizeHint().width(), room), display->height());
  }
}

void CaptionSet(QWidget *w, const QString &text) {
  if (auto *label = qobject_cast<QLabel *>(w)) {
    label->setText(text);
    label->adjustSize();
  } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
    button->setText(text);
  } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
    group->setTitle(text);
  } else if (w && w->parentWidget()) {
    // A page of a page control: its tab carries the caption.
    if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget())) {
      const int index = tabs->indexOf(w);
      if (index >= 0)
        tabs->setTabText(index, text);
    }
  }
}

void CaptionsApplyTo(QWidget *page, const CaptionRow *rows, int count, bool chinese) {
  for (int i = 0; i < count; ++i) {
    const CaptionRow &row = rows[i];
    // A name that matches no child gives null; CaptionSet passes null through every branch and
    // does nothing.
    QWidget *w = page->findChild<QWidget *>(QString::fromLatin1(row.control));
    CaptionSet(w, QString::fromUtf8(chinese ? row.zh : row.en));
  }
}

void PageNumberList(QComboBox *list, int from, int to, int selectedIndex) {
  QStringList numbers;
  for (int n = from; n <= to; ++n)
    numbers << QString::number(n);
  list->addItems(numbers);
  // The index counts the list's items from the first one, so with from = 0 it equals the number
  // shown.
  list->setCurrentIndex(selectedIndex);
}
