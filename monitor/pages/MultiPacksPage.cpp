/*
 * Shows a table of per-pack values: column 0 holds the row names and each further column holds one
 * pack of the sequence. Build creates the grid. Every member except the constructor and
 * LanguageChange dereferences the grid, so Build must run first. Observe connects the monitor's
 * published signal to HeadingsShow and then PacksShow, and its staleCleared signal to HeadingsShow
 * alone. HeadingsShow sets the row count that PacksShow clips to, and the monitor and codec
 * captured by address must outlive the page.
 */
#include "MultiPacksPage.h"

#include "AnsiCodec.h"
#include "Captions.h"
#include "FormBuild.h"
#include "GridCellDelegate.h"
#include "LiveMonitor.h"
#include "PageLayout.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const CaptionRow kMultiPacksCaption = {"TabSheet_MultiPacks", "多组信息", "MultiPacks"};
constexpr int kColumns = 1 + live::kSequenceMax; // names, then one column per pack
} // namespace

MultiPacksPage::MultiPacksPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet_MultiPacks"));
}

void MultiPacksPage::Build() {
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FB_GRID(SGrid_MultiPacks, this, kColumns, live::kPackHeadingRows);
  lay->addWidget(SGrid_MultiPacks);
}

void MultiPacksPage::ViewInit() {
  MultiPacksFocusFlg = false;
  // The delegate and the focus filter share the flag by address, so it has to live as long as the
  // grid; it starts false.
  SGrid_MultiPacks->setItemDelegate(new GridCellDelegate(&MultiPacksFocusFlg, {}, SGrid_MultiPacks));
  SGrid_MultiPacks->setShowGrid(false);
  auto *focusFilter = new FocusFlagFilter(this);
  focusFilter->watch(SGrid_MultiPacks, &MultiPacksFocusFlg);
}

void MultiPacksPage::LanguageChange(bool chinese) {
  CaptionSet(this, QString::fromUtf8(chinese ? kMultiPacksCaption.zh : kMultiPacksCaption.en));
}

void MultiPacksPage::GridLayout() {
  SGrid_MultiPacks->setColumnCount(kColumns);
  // Only the pack columns get a fixed width; HeadingsShow sizes column 0 from its text.
  for (int c = 1; c < kColumns; ++c)
    SGrid_MultiPacks->setColumnWidth(c, 152);
}

void MultiPacksPage::GridClear() {
  QTableWidget *g = SGrid_MultiPacks;
  // Column 0 keeps its headings, and cells that never got an item are skipped.
  for (int c = 1; c < g->columnCount(); ++c)
    for (int r = 0; r < g->rowCount(); ++r)
      if (QTableWidgetItem *item = g->item(r, c))
        item->setText(QString());
}

void MultiPacksPage::HeadingsShow(const QStringList &headings, const AnsiCodec &codec) {
  SGrid_MultiPacks->setColumnCount(kColumns);
  SGrid_MultiPacks->setRowCount(int(headings.size()));
  int widest = 0;
  for (int r = 0; r < headings.size(); ++r) {
    setGridCellText(SGrid_MultiPacks, r, 0, headings.at(r));
    // Row 0 is left out of the width, so a long first heading may be clipped.
    if (r >= 1)
      widest = qMax(widest, codec.byteLength(headings.at(r)));
  }
  // For example, a widest heading of 12 bytes gives 8 × 12 = 96 px.
  SGrid_MultiPacks->setColumnWidth(0, 8 * widest);
}

void MultiPacksPage::PacksShow(int packs, int lastRow,
                               const std::function<QString(int row, int index)> &cell) {
  // Packs beyond the grid's columns and rows beyond its row count are dropped. With 20 packs and
  // 17 columns, only packs 0..15 show.
  for (int j = 0; j < packs && j + 1 < SGrid_MultiPacks->columnCount(); ++j)
    for (int r = 0; r <= lastRow && r < SGrid_MultiPacks->rowCount(); ++r)
      setGridCellText(SGrid_MultiPacks, r, j + 1, cell(r, j));
}

void MultiPacksPage::Observe(const live::LiveMonitor &monitor, const AnsiCodec &codec) {
  const live::LiveMonitor *m = &monitor;
  const AnsiCodec *c = &codec;
  connect(m, &live::LiveMonitor::published, this, [this, m, c] {
    HeadingsShow(m->headings(), *c);
    const live::LivePoll &poll = m->poll();
    // The cell callback gets (row, index), while the monitor's value takes (index, row), so the
    // lambda swaps them.
    PacksShow(poll.testAdrCnt, poll.packRowCnt + live::kRowFirstValue - 1,
              [m](int r, int j) { return m->value(j, r); });
  });
  connect(m, &live::LiveMonitor::staleCleared, this, [this, m, c] { HeadingsShow(m->headings(), *c); });
}
