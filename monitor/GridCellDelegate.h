#pragma once
// The cell drawing every grid of Orvane shares: striped data cells, green heading cells (row 0 and
// column 0), a light-blue selected cell while the grid has focus, centred CR-separated lines and
// the grid lines on the bottom and right edges. Each grid adds only its own text-colour rule.
// Also the cell-text access the live view's grids share, and the filter that keeps the grids'
// focus flags.
#include <QColor>
#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVector>
#include <functional>

class QAbstractItemView;
class QTableWidget;

// Text of a grid cell, "" where the cell has no item.
QString gridCellText(const QTableWidget *grid, int row, int column);
// Sets a cell's text; cells outside the grid are left alone, and an empty text makes no item.
void setGridCellText(QTableWidget *grid, int row, int column, const QString &text);
// Sets a cell's text inside the grid, making its item even for an empty text (headings and the
// parameter rows keep an item in every cell).
void setGridCellItemText(QTableWidget *grid, int row, int column, const QString &text);

struct CellColors {
  QColor fill;
  QColor text;
};

// Fill and text colour of a cell before the grid's own text rule.
CellColors commonCellColors(int row, int column, bool selected, bool gridFocused);
QColor gridLineColor();

class GridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  // Returns the text colour for (row, column) given the common one.
  using TextColorRule = std::function<QColor(int row, int column, const QColor &common)>;

  // focusFlag: the grid's focus flag (set on enter, cleared on exit); null = the view's focus.
  explicit GridCellDelegate(const bool *focusFlag = nullptr, TextColorRule rule = {},
                            QObject *parent = nullptr);
  void setTextColorRule(TextColorRule rule) { rule_ = std::move(rule); }
  // Returns fill and text colour for (row, column) given those of the common drawing and the
  // text rule: a grid's own marks that change the fill too.
  using CellColorRule = std::function<CellColors(int row, int column, const CellColors &common)>;
  void setCellColorRule(CellColorRule rule) { cellRule_ = std::move(rule); }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // The rows the text rule now marks (the cell grid's highest and lowest cell): repaints the rows
  // whose marking changed since the last call, the whole grid at the first.
  void markRows(QAbstractItemView *view, const QVector<int> &rows);

  // The colour rules of the live view's grids.
  static TextColorRule cellInfoRule(const int *maxCellRow, const int *minCellRow);
  static TextColorRule statusListRule();

private:
  const bool *focusFlag_;
  QVector<int> markedRows_;
  bool rowsMarked_ = false;
  TextColorRule rule_;
  CellColorRule cellRule_;
};

// Raises and clears grids' focus flags (the delegates' focusFlag) on focus in and out.
class FocusFlagFilter : public QObject {
public:
  explicit FocusFlagFilter(QObject *parent) : QObject(parent) {}
  void watch(QObject *grid, bool *flag);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QList<QPair<QObject *, bool *>> watched_;
};
