#pragma once
// The multi-pack page (the battery page's "MultiPacks" tab): one grid with a column per index of
// the test sequence. Six heading rows (number, address, counters, bar codes, time), then the rows
// of the pack's values, each named in column 0 with its unit. The page is the tab's own widget;
// its grid is built on Build(), in the same step as the rest of the battery page.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class AnsiCodec;
class QTableWidget;

class MultiPacksPage : public QWidget {
public:
  explicit MultiPacksPage(QWidget *parent = nullptr);

  void Build();
  // Cell drawing and focus flag of the grid.
  void ViewInit();
  // The tab's caption in the language.
  void LanguageChange(bool chinese);
  // 17 columns, those of the packs 152 px wide.
  void GridLayout();
  // Empties the packs' columns.
  void GridClear();
  // Column 0: the six headings, then `labels` (one per value row); rowCnt + 6 rows; the column
  // 8 px per byte of its widest text after the first heading.
  void HeadingsShow(int rowCnt, const QStringList &labels, bool chinese, const AnsiCodec &codec);
  // Columns 1.. packs: rows 0 .. lastRow of each pack's values, cell(row, index) giving them.
  void PacksShow(int packs, int lastRow, const std::function<QString(int row, int index)> &cell);
  // Texts of column 0, rows 1 .. lastRow (empty beyond the grid), as the record files head them.
  QStringList Headings(int lastRow) const;

  QTableWidget *SGrid_MultiPacks = nullptr;
  bool MultiPacksFocusFlg = false;
};
