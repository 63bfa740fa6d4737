// The service configuration page on its own: a bare parent, a fake page host over a scripted
// line, with no main window.
#include "AnsiCodec.h"
#include "DevicePage.h"
#include "ScriptedComm.h"
#include "SimBms.h"
#include "UnlockPassword.h"
#include "fake_page_host.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

struct LonePage {
  QTemporaryDir dir;
  ScriptedComm line;
  FakePageHost host{&line};
  AnsiCodec codec{false}; // GBK
  QStringList &warnings = host.boxes;
  QWidget parent;
  DevicePage *page = nullptr;

  LonePage() {
    host.folder = dir.path() + QLatin1Char('/');
    host.codec = &codec;
    page = new DevicePage(host, &parent);
    page->PcsCommProtList = {{QStringLiteral("Alpha"), 7}, {QStringLiteral("Beta"), 9}};
    parent.resize(1100, 600);
    page->setGeometry(0, 0, 1100, 600);
  }
  QList<QWidget *> locked() const {
    const DevicePage &p = *page;
    return {p.GBox_CfgCap,      p.GBox_SnCode,       p.GBox_PcbBarCode,    p.GBox_MosCtrl,
            p.GBox_Buzz,        p.But_Sleep,         p.GBox_CurSampCoeff,  p.GBox_CellCntSet,
            p.GBox_ShuntParCfg, p.GBox_HeatTempCtrl, p.GBox_HeaterControl, p.GBox_ZeroStatistics,
            p.GBox_SaveData,    p.GBox_PcsCommPro,   p.GBox_DevMaInfo,     p.But_SysReboot};
  }
  QString status() const {
    for (auto it = host.messages.rbegin(); it != host.messages.rend(); ++it)
      if (it->pane == MsgPane::Status)
        return it->text;
    return QString();
  }
};

// Binary reply frame: LEN, then the payload.
Bytes bin(uint8_t adr, uint8_t cmd, const Bytes &payload) {
  Bytes data{static_cast<uint8_t>(payload.size())};
  data.insert(data.end(), payload.begin(), payload.end());
  return SimBms::binaryFrame(adr, cmd, data);
}
} // namespace

TEST(DevicePage, BuildsLockedInTheHostsLanguageAndFollowsItsSwitch) {
  LonePage lone;
  lone.host.chinese = true;
  lone.page->LanguageChange(); // nothing to do before the build
  EXPECT_EQ(lone.page->findChild<QWidget *>(), nullptr);
  lone.page->Build();
  DevicePage &p = *lone.page;
  EXPECT_EQ(p.findChild<QPushButton *>("But_SysReboot"), p.But_SysReboot);
  EXPECT_EQ(p.GBox_CfgCap->title(), QString::fromUtf8("配置容量"));
  EXPECT_EQ(p.Label_ShuntScale->toolTip(), QString::fromUtf8("单位: A"));
  for (QWidget *c : lone.locked())
    EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
  EXPECT_FALSE(p.GBox_Time->isHidden());
  EXPECT_EQ(p.CBox_TargetAdrC->count(), 16);
  EXPECT_EQ(p.CBox_TargetAdrC->currentText(), "1");
  EXPECT_EQ(p.CBox_CellCnt->count(), 13);
  EXPECT_EQ(p.CBox_CellCnt->currentText(), "12");
  EXPECT_EQ(p.CBox_PcsCommProt->count(), 2);
  EXPECT_EQ(p.CBox_PcsCommProt->currentText(), "Alpha");

  // A chosen row's id goes into the spin edit; the switch refills the list and the id goes to 0.
  p.CBox_PcsCommProt->setCurrentIndex(1);
  emit p.CBox_PcsCommProt->activated(1);
  EXPECT_EQ(p.CSEdit_PcsProt->value(), 9);
  lone.host.chinese = false;
  p.LanguageChange();
  EXPECT_EQ(p.GBox_CfgCap->title(), "Config Capacity");
  EXPECT_EQ(p.Label_ShuntVoltage->toolTip(), "Unit: mV");
  EXPECT_EQ(p.CBox_PcsCommProt->currentIndex(), 0);
  EXPECT_EQ(p.CSEdit_PcsProt->value(), 0);
  // Each input starts after its label's text; the clock label reaches its box's edge.
  for (const auto &[label, input] : std::initializer_list<std::pair<QLabel *, QWidget *>>{
           {p.Label_CalDataPwd, p.Edit_CalDataPwd},
           {p.Label_TargetIDC, p.CBox_TargetAdrC},
           {p.Label_NominalCapacity, p.CSEdit_NominalCapacity},
           {p.Label_HeatOffTemp, p.Edit_HeatOffTemp},
           {p.Label_PcsCommProt, p.CBox_PcsCommProt}})
    EXPECT_GE(input->x(), label->x() + label->sizeHint().width()) << label->objectName().toStdString();
  EXPECT_GE(p.Label_BmsTime->geometry().right(), p.GBox_Time->width() - 8);

  // The password is looked up in the host's folder.
  ASSERT_EQ(UnlockPassword::store(lone.dir.path(), QStringLiteral("246810"), 64),
            UnlockPassword::StoreResult::Ok);
  p.Edit_CalDataPwd->setText(QStringLiteral("246810"));
  for (QWidget *c : lone.locked())
    EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
  p.Edit_CalDataPwd->setText(QStringLiteral("24681"));
  for (QWidget *c : lone.locked())
    EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
}

// The commands go to the page's address, read and write the page's own controls, warn through the
// hook and empty the page's own manufacturer pane.
TEST(DevicePage, CommandsUseThePagesControlsAndAddress) {
  LonePage lone;
  lone.page->Build();
  DevicePage &p = *lone.page;
  p.CBox_TargetAdrC->setCurrentIndex(3);
  p.CSEdit_NominalCapacity->setValue(1);
  lone.line.replies.push_back(bin(3, 0xDB, {0x00, 0x14, 0x27, 0x10}));
  p.But_ReadNominalCap->click();
  ASSERT_EQ(lone.line.writes.size(), 1u);
  EXPECT_EQ(lone.line.writes[0], SimBms::binaryFrame(3, 0xDB, {0x03, 0x14, 0x00, 0x00}));
  EXPECT_EQ(lone.status(), "Read nominal Capacity successfully!");
  EXPECT_EQ(p.CSEdit_NominalCapacity->value(), 100000);
  EXPECT_EQ(lone.host.gates, 1);
  EXPECT_TRUE(lone.warnings.isEmpty());

  p.Edit_SnCode->setText(QStringLiteral("ABC"));
  lone.line.replies.push_back(bin(3, 0xDC, {0x00}));
  p.But_WriteSN->click();
  EXPECT_EQ(lone.line.writes.back(), SimBms::binaryFrame(3, 0xDC, {0x04, 0x01, 'A', 'B', 'C', '^'}));
  EXPECT_EQ(lone.status(), "Write SN Code successfully!");

  p.But_WriteFullCap->click(); // no reply
  EXPECT_EQ(lone.warnings,
            QStringList{"Warning|It is best to set the total capacity and nominal capacity to be the same!"});
  EXPECT_EQ(lone.status(), "Write full Capacity failed!");

  p.REdit_DevMaInfo->setPlainText(QStringLiteral("earlier"));
  p.But_ReadDevMaInfo->click(); // no reply
  EXPECT_TRUE(p.REdit_DevMaInfo->toPlainText().isEmpty());
  EXPECT_EQ(lone.status(), "Failed to obtain the device manufacturer information!");
  EXPECT_EQ(lone.host.gates, 4);
}
