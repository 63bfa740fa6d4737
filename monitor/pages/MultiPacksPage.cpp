#include "MultiPacksPage.h"

#include "AnsiCodec.h"
#include "Captions.h"
#include "FormBuild.h"
#include "GridCellDelegate.h"
#include "PageLayout.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const CaptionRow kMultiPacksCaption = {"TabSheet_MultiPacks", "多组信息", "MultiPacks"};
constexpr int kColumns = 17; // names, then up to 16 packs
constexpr int kHeadingRows = 6;
} // namespace

MultiPacksPage::MultiPacksPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet_MultiPacks"));
}

void MultiPacksPage::Build() {
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FB_GRID(SGrid_MultiPacks, this, kColumns, kHeadingRows);
  lay->addWidget(SGrid_MultiPacks);
}

void MultiPacksPage::ViewInit() {
  MultiPacksFocusFlg = false;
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
  for (int c = 1; c < kColumns; ++c)
    SGrid_MultiPacks->setColumnWidth(c, 152);
}

void MultiPacksPage::GridClear() {
  QTableWidget *g = SGrid_MultiPacks;
  for (int c = 1; c < g->columnCount(); ++c)
    for (int r = 0; r < g->rowCount(); ++r)
      if (QTableWidgetItem *item = g->item(r, c))
        item->setText(QString());
}

void MultiPacksPage::HeadingsShow(int rowCnt, const QStringList &labels, bool chinese,
                                  const AnsiCodec &codec) {
  static const char *const kHeadCn[kHeadingRows] = {"序号",    "地址",       "通讯(Rx|Tx)",
                                                    "PCB条码", "电池包条码", "时间"};
  static const char *const kHeadEn[kHeadingRows] = {"SN",           "Addr",        "Comm(Rx|Tx)",
                                                    "PACK_BARCODE", "PCB_BARCODE", "DateTime"};
  SGrid_MultiPacks->setColumnCount(kColumns);
  SGrid_MultiPacks->setRowCount(rowCnt + kHeadingRows);
  int widest = 0;
  for (int r = 0; r < kHeadingRows; ++r) {
    const QString label = QString::fromUtf8(chinese ? kHeadCn[r] : kHeadEn[r]);
    setGridCellText(SGrid_MultiPacks, r, 0, label);
    if (r >= 1)
      widest = qMax(widest, codec.byteLength(label));
  }
  for (int r = 0; r < labels.size(); ++r) {
    setGridCellText(SGrid_MultiPacks, r + kHeadingRows, 0, labels.at(r));
    widest = qMax(widest, codec.byteLength(labels.at(r)));
  }
  SGrid_MultiPacks->setColumnWidth(0, 8 * widest);
}

void MultiPacksPage::PacksShow(int packs, int lastRow,
                               const std::function<QString(int row, int index)> &cell) {
  for (int j = 0; j < packs && j + 1 < SGrid_MultiPacks->columnCount(); ++j)
    for (int r = 0; r <= lastRow && r < SGrid_MultiPacks->rowCount(); ++r)
      setGridCellText(SGrid_MultiPacks, r, j + 1, cell(r, j));
}

QStringList MultiPacksPage::Headings(int lastRow) const {
  QStringList headers;
  for (int r = 1; r <= lastRow; ++r) {
    const QTableWidgetItem *h = r < SGrid_MultiPacks->rowCount() ? SGrid_MultiPacks->item(r, 0) : nullptr;
    headers << (h ? h->text() : QString());
  }
  return headers;
}
