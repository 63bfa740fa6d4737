/*
 * Draws every cell of the grids through one delegate. paint takes the shared colours from
 * commonCellColors, applies the text rule and then the cell rule, fills the cell, writes its
 * CR-separated lines centred, and draws the grid lines on its bottom and right edges. The selected
 * colour depends on focus, which comes from the flag that FocusFlagFilter keeps when the delegate
 * was given one, and from the view otherwise. markRows repaints only the rows whose marking
 * changed. The free functions read and write cell items.
 */
#include "GridCellDelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTableWidget>

// A cell without an item reads as an empty string.
QString gridCellText(const QTableWidget *grid, int row, int column) {
  const QTableWidgetItem *item = grid->item(row, column);
  return item ? item->text() : QString();
}

// There is no bounds check here. An item is made even for an empty text, and the grid takes it
// over through setItem.
void setGridCellItemText(QTableWidget *grid, int row, int column, const QString &text) {
  QTableWidgetItem *item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

// Coordinates outside the grid are ignored. A missing item stays missing for an empty text, and
// setText runs only when the text differs, so rewriting the same value at each poll changes
// nothing.
void setGridCellText(QTableWidget *grid, int row, int column, const QString &text) {
  if (row < 0 || column < 0 || row >= grid->rowCount() || column >= grid->columnCount())
    return;
  QTableWidgetItem *item = grid->item(row, column);
  if (!item) {
    if (!text.isEmpty())
      grid->setItem(row, column, new QTableWidgetItem(text));
    return;
  }
  if (item->text() != text)
    item->setText(text);
}

// Row 0 and column 0 are headings whatever the selection. A selected data cell is coloured only
// while its grid has focus. Otherwise odd rows take the green stripe and even rows the near-white:
// row 3 is green, row 4 is not.
CellColors commonCellColors(int row, int column, bool selected, bool gridFocused) {
  const bool data = row > 0 && column > 0;
  const QColor heading(228, 245, 213);
  if (!data)
    return {heading, Qt::blue};
  if (selected && gridFocused)
    return {QColor(181, 225, 253), Qt::black};
  return {(row % 2) ? QColor(232, 255, 232) : QColor(253, 253, 253), Qt::black};
}

QColor gridLineColor() {
  return QColor(152, 175, 131);
}

GridCellDelegate::GridCellDelegate(const bool *focusFlag, TextColorRule rule, QObject *parent)
    : QStyledItemDelegate(parent), focusFlag_(focusFlag), rule_(std::move(rule)) {}

// The rows are read through the pointers at every paint, so the caller keeps both ints alive as
// long as the delegate. A row that is both the maximum and the minimum is red, since that test
// comes first.
GridCellDelegate::TextColorRule GridCellDelegate::cellInfoRule(const int *maxCellRow, const int *minCellRow) {
  return [maxCellRow, minCellRow](int row, int, const QColor &) -> QColor {
    if (row == *maxCellRow)
      return Qt::red;
    if (row == *minCellRow)
      return QColor(0, 128, 0);
    return Qt::black;
  };
}

// Row 0 is blue and every other row red; the common colour is ignored.
GridCellDelegate::TextColorRule GridCellDelegate::statusListRule() {
  return [](int row, int, const QColor &) -> QColor { return row == 0 ? QColor(Qt::blue) : QColor(Qt::red); };
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
  const QRect r = option.rect;
  // An empty rectangle draws nothing.
  if (r.width() <= 0 || r.height() <= 0)
    return;
  const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
  // A given flag wins over the view's own focus.
  const bool focused = focusFlag_ ? *focusFlag_ : (view && view->hasFocus());
  const bool selected = option.state & QStyle::State_Selected;
  CellColors c = commonCellColors(index.row(), index.column(), selected, focused);
  // The cell rule runs after the text rule and so receives the ruled text colour.
  if (rule_)
    c.text = rule_(index.row(), index.column(), c.text);
  if (cellRule_)
    c = cellRule_(index.row(), index.column(), c);

  // Qt draws the window into its off-screen backing store and shows it whole, so a redraw at the
  // poll rate does not flicker: the cell is drawn in place, clipped to its rectangle.
  static const QFont font = [] {
    // The font is built once, at the first paint, and shared by every delegate.
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(10);
    return f;
  }();
  painter->save();
  painter->setClipRect(r);
  painter->fillRect(r, c.fill);
  painter->setFont(font);
  painter->setPen(c.text);
  // A text without CR gives one line.
  const QStringList lines = index.data(Qt::DisplayRole).toString().split(QChar(0x0D));
  // Line height comes from the widget's font metrics, not from the font just set on the painter.
  const int lineH = option.widget ? option.widget->fontMetrics().height() : painter->fontMetrics().height();
  // Centres the block of lines: for a top of 0, a height of 40 and two 16-pixel lines, y starts at
  // (40 - 32) / 2 = 4. A block taller than the cell starts above it and is clipped.
  int y = r.top() + (r.height() - lineH * lines.size()) / 2;
  for (const QString &line : lines) {
    painter->drawText(QRect(r.left(), y, r.width(), lineH),
                      Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
    y += lineH;
  }
  // The clip is dropped here because the right-edge line below reaches one pixel above the cell's
  // top.
  painter->restore();
  painter->save();
  painter->setPen(gridLineColor());
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter->drawLine(r.right(), r.bottom(), r.right(), r.top() - 1);
  painter->restore();
}

// The first call repaints the whole viewport. Later calls repaint a full-width strip for each row
// that entered or left the marked set, skipping rows outside the model.
void GridCellDelegate::markRows(QAbstractItemView *view, const QVector<int> &rows) {
  QWidget *viewport = view->viewport();
  if (!rowsMarked_) {
    viewport->update();
  } else {
    const QAbstractItemModel *model = view->model();
    const auto repaintRow = [&](int row) {
      if (!model || row < 0 || row >= model->rowCount())
        return;
      const QRect first = view->visualRect(model->index(row, 0));
      viewport->update(QRect(0, first.top(), viewport->width(), first.height()));
    };
    for (int row : markedRows_)
      if (!rows.contains(row))
        repaintRow(row);
    for (int row : rows)
      if (!markedRows_.contains(row))
        repaintRow(row);
  }
  markedRows_ = rows;
  rowsMarked_ = true;
}

// The flag must outlive the grid's focus events. A grid watched twice sets both of its flags.
void FocusFlagFilter::watch(QObject *grid, bool *flag) {
  watched_.append(qMakePair(grid, flag));
  grid->installEventFilter(this);
}

// The flag is true after FocusIn and false after FocusOut. The event is still passed on and never
// consumed.
bool FocusFlagFilter::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    for (const auto &w : watched_)
      if (w.first == watched)
        *w.second = event->type() == QEvent::FocusIn;
  }
  return QObject::eventFilter(watched, event);
}
