#pragma once
// The multi-pack page (the battery page's "MultiPacks" tab): one grid with a column per index of
// the test sequence. Six heading rows (number, address, counters, bar codes, time), then the rows
// of the pack's values, each named in column 0 with its unit. The page is the tab's own widget;
// its grid is built on Build(), in the same step as the rest of the battery page. It observes the
// live monitor: each publish shows every pack's last values, a stale clearing the headings.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class AnsiCodec;
class QTableWidget;
namespace live {
class LiveMonitor;
}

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
  // Column 0: the headings (the six heading rows, then one per value row), as many rows; the
  // column 8 px per byte of its widest text after the first heading.
  void HeadingsShow(const QStringList &headings, const AnsiCodec &codec);
  // Columns 1.. packs: rows 0 .. lastRow of each pack's values, cell(row, index) giving them.
  void PacksShow(int packs, int lastRow, const std::function<QString(int row, int index)> &cell);
  // Shows what the monitor publishes and the headings of its stale clearing (once built).
  void Observe(const live::LiveMonitor &monitor, const AnsiCodec &codec);

  QTableWidget *SGrid_MultiPacks = nullptr;
  bool MultiPacksFocusFlg = false;
};
