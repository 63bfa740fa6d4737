// History page: the two views ("From device", "From file") and the viewer of saved CSV files,
// shown 200 entries a section, one column per entry and one row per field.
#include "HistoryPage.h"

#include "AnsiCodec.h"
#include "GridCellDelegate.h"
#include "HDCsvFile.h"
#include "SafeFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {
constexpr int kRowHeightPx = 28;
constexpr int kPxPerChar = 8;
constexpr int kMinColumnPx = 40;
constexpr int kBarColumnPx = 260; // the password, source and address column of the bar

} // namespace

void HistoryPage::HD_SectionListFill(int entries) {
  const QSignalBlocker block(CBox_DispSeciton);
  CBox_DispSeciton->clear();
  if (entries <= 0)
    return;
  const int sections = HDSectionCount(entries);
  for (int s = 0; s < sections; ++s) {
    int first = 0, last = 0;
    HDSectionBounds(s, entries, first, last);
    CBox_DispSeciton->addItem(QString::number(first) + QChar(0x2192) + QString::number(last));
  }
  CBox_DispSeciton->setCurrentIndex(0);
}

void HistoryPage::HD_SectionDisp(int section) {
  QTableWidget *g = SGrid_HistoricalData;
  g->clearContents();
  // Nothing to show (an empty file, one without entries, a section refused): no rows, no columns,
  // rather than an earlier file's grid with its cells emptied.
  auto showNothing = [g] {
    g->setRowCount(0);
    g->setColumnCount(0);
  };
  const QList<QByteArray> &lines = History.viewerLines;
  if (lines.size() < 2)
    return showNothing();
  const int entries = lines.size() - 1;
  if (section < 0 || section >= HDSectionCount(entries))
    return showNothing();
  QFont cellFont(QString::fromUtf8("宋体")); // the font the cells are drawn in
  cellFont.setPointSize(10);
  const QFontMetrics metrics(cellFont);
  // Plain ASCII reads the same in either code page and needs no converter (a wide file has
  // millions of fields).
  auto decode = [&](const QByteArray &bytes) {
    for (const char c : bytes)
      if (static_cast<uint8_t>(c) >= 0x80)
        return Codec().decode(bytes);
    return QString::fromLatin1(bytes);
  };
  // 8 px per character, or what the grid's font needs where that is more. No character of the
  // font is wider than 16 px a byte, so a text that cannot widen `width` is not measured.
  auto widen = [&](int width, const QByteArray &bytes) {
    width = qMax(width, kPxPerChar * bytes.size());
    if (16 * bytes.size() + 8 <= width)
      return width;
    return qMax(width, metrics.horizontalAdvance(decode(bytes)) + 8);
  };
  const QList<QByteArray> header = HDCsvFields(lines[0]);
  int fieldCount = header.size();
  int first = 0, last = 0;
  HDSectionBounds(section, entries, first, last);
  const int64_t cells = int64_t(fieldCount + 1) * (last - first + 2);
  if (cells > kHDMaxSectionCells) {
    host_.serviceReport(
        MsgPane::Status,
        Tr("分段过大, 不显示: %1 个字段 × %2 列, 最多显示 %3 个单元格",
           "The section is too large to show: %1 fields x %2 columns, at most %3 cells are shown")
            .arg(fieldCount)
            .arg(last - first + 1)
            .arg(kHDMaxSectionCells),
        MsgKind::Red);
    return showNothing();
  }
  g->setRowCount(fieldCount + 1);
  g->setColumnCount(last - first + 2);
  setGridCellText(g, 0, 0, Tr("序号", "Num"));
  int width = kMinColumnPx;
  for (int r = 0; r < fieldCount; ++r) {
    setGridCellText(g, r + 1, 0, decode(header[r]));
    width = widen(width, header[r]);
  }
  g->setColumnWidth(0, width);
  // Each row is as high as the section's tallest cell needs, so no joined text is cut.
  QVector<int> rowHeight(fieldCount + 1, kRowHeightPx);
  for (int j = first; j <= last; ++j) {
    const int c = j - first + 1;
    const QList<QByteArray> fields = HDCsvFields(lines[j], fieldCount); // no more are shown
    fieldCount = qMin(fieldCount, static_cast<int>(fields.size()));     // a short line shortens the rest
    setGridCellText(g, 0, c, QString::number(j));
    width = kMinColumnPx;
    for (int r = 0; r < fieldCount; ++r) {
      const QByteArray &field = fields[r];
      const int bars = field.count('|');
      const QList<QByteArray> pieces = bars ? field.split('|') : QList<QByteArray>();
      if (bars == 0) {
        width = widen(width, field);
      } else {
        for (int p = 0; p < bars; ++p) // every piece followed by a '|'
          width = widen(width, pieces[p]);
      }
      // Joined bit texts show one per line.
      setGridCellText(g, r + 1, c, decode(field).replace(QLatin1Char('|'), QChar(0x0D)));
      rowHeight[r + 1] = qMax(rowHeight[r + 1], kRowHeightPx * qMax(1, bars));
    }
    g->setColumnWidth(c, width);
  }
  // Rows of the usual height take the header's default; only the taller ones are sized, each
  // once (sizing a section one by one costs time in the number of sections).
  g->verticalHeader()->setDefaultSectionSize(kRowHeightPx);
  for (int r = 1; r < rowHeight.size(); ++r)
    if (rowHeight[r] != kRowHeightPx)
      g->setRowHeight(r, rowHeight[r]);
}

void HistoryPage::HistoryLayout() {
  if (!SBox_HistoricalData)
    return;
  const bool fromFile = RBut_FromFile->isChecked();
  for (QWidget *w : {static_cast<QWidget *>(GBox_HDSaveInfo), static_cast<QWidget *>(GBox_HD_Cfg),
                     static_cast<QWidget *>(GBox_HD_EntryRead), static_cast<QWidget *>(GBox_HD_MOODT),
                     static_cast<QWidget *>(REdit_HD_Info)})
    w->setVisible(!fromFile);
  for (QWidget *w : {static_cast<QWidget *>(SGrid_HistoricalData), static_cast<QWidget *>(But_HD_OpenHDFile),
                     static_cast<QWidget *>(Label_HD_DispSection), static_cast<QWidget *>(CBox_DispSeciton)})
    w->setVisible(fromFile);
  const int hdW = SBox_HistoricalData->width(), hdH = SBox_HistoricalData->height();
  const int stripH = 316;
  if (fromFile) {
    // The grid takes the page beside the bar's column.
    SBox_HisDataCtrl->setGeometry(0, 0, kBarColumnPx, hdH);
    SGrid_HistoricalData->setGeometry(kBarColumnPx, 0, qMax(40, hdW - kBarColumnPx), hdH);
  } else {
    // The log keeps 757 px to its left, as wide as the view allows.
    SBox_HisDataCtrl->setGeometry(0, 0, hdW, stripH);
    REdit_HD_Info->setGeometry(757, stripH, qMax(40, hdW - 757), qMax(40, hdH - stripH));
  }
}

void HistoryPage::RBut_FromDevClick() {
  if (RBut_FromDev->isChecked())
    HistoryLayout();
}

void HistoryPage::RBut_FromFileClick() {
  if (RBut_FromFile->isChecked())
    HistoryLayout();
}

void HistoryPage::But_HD_OpenHDFileClick() {
  // The viewer has its own lines and no use of the line: a running read goes on untouched (the
  // gate would reopen the port under it).
  if (!History.reader.running())
    host_.serviceGate();
  const QString path =
      host_.pageFileDialog(FileDialogKind::Open, Tr("打开历史数据文件", "Open historical data file"),
                           QDir::currentPath(), QStringLiteral("csv file (*.csv)"));
  if (path.isEmpty())
    return;
  History.viewerLines.clear();
  SGrid_HistoricalData->clearContents();
  // Only a regular file of at most 64 MiB is read (a FIFO would block, a device never end).
  constexpr qint64 kHDCsvViewMaxBytes = 64LL * 1024 * 1024;
  QByteArray bytes;
  QList<int> malformed;
  const SafeFileStatus read = SafeFileReadAll(path, kHDCsvViewMaxBytes, bytes);
  if (read == SafeFileStatus::Ok)
    History.viewerLines = HDCsvRecords(bytes, &malformed);
  else if (read == SafeFileStatus::NotFound || read == SafeFileStatus::CannotOpen)
    host_.serviceReport(MsgPane::Status,
                        Tr("打开文件失败: ", "Failed to open the file: ") + QDir::toNativeSeparators(path),
                        MsgKind::Red);
  else
    host_.serviceReport(MsgPane::Status,
                        SafeFileStatusText(read, path, host_.serviceChinese(), kHDCsvViewMaxBytes),
                        MsgKind::Red);
  if (!malformed.isEmpty()) {
    QStringList numbers;
    for (int i = 0; i < malformed.size() && i < 10; ++i)
      numbers << QString::number(malformed[i]);
    if (malformed.size() > 10)
      numbers << QStringLiteral("...");
    host_.serviceReport(
        MsgPane::Status,
        Tr("文件格式错误, 引号未结束的行: %1", "Malformed lines in the file, a quote is not closed: %1")
            .arg(numbers.join(QStringLiteral(", "))),
        MsgKind::Red);
  }
  HD_SectionListFill(History.viewerLines.size() - 1);
  HD_SectionDisp(0);
}

void HistoryPage::CBox_DispSecitonChange() {
  const int s = CBox_DispSeciton->currentIndex();
  if (s >= 0 && s < CBox_DispSeciton->count())
    HD_SectionDisp(s);
}
