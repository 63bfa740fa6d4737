// Parameter page: protection grid, alarm grid, and the operation column with its log; the page's
// captions in both languages and FormCreate's settings of its controls.
#include "ParamPage.h"

#include "Captions.h"
#include "FormBuild.h"
#include "MsgKindColor.h"
#include "PageLayout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <iterator>

using namespace formbuild;

namespace {
// The first field of each row must equal a control's object name inside the page; a row whose name
// matches nothing is silently skipped by CaptionsApplyTo.
const CaptionRow kParamPageCaptions[] = {
    {"GBox_ProPara", "保护参数", "Protection parameters"},
    {"GBox_AlarmPara", "报警参数", "Alarm parameters"},
    {"Label_SetParPassword", "密码:", "Password:"},
    {"Label_TgtAdrPar", "目标地址:", "Target Adr:"},
    {"GBox_ParOprSingle", "参数操作(单个)", "Param Operation(Single)"},
    {"Label_SetItem", "设置项:", "Set Item:"},
    {"Label_SetValue", "设置值:", "Set Value:"},
    {"But_ParOprSingleRead", "读", "Read"},
    {"But_ParOprSingleWrite", "写", "Write"},
    {"GBox_ProtectPar", "保护参数操作(全部)", "Protect Params Operation(Whole)"},
    {"But_ProtectParWholeRead", "读", "Read"},
    {"But_ProtectParWholeWrite", "写", "Write"},
    {"GBox_AlarmPar", "报警参数操作(全部)", "Alarm Params Operation(Whole)"},
    {"But_AlarmParWholeRead", "读", "Read"},
    {"But_AlarmParWholeWrite", "写", "Write"},
    {"GBox_ParImpExp", "参数文件导入/导出", "Parameters file import / export"},
    {"But_ParImport", "导入", "Import"},
    {"But_ParExport", "导出", "Export"},
    {"But_ResFacSet", "恢复出厂设置", "Restore factory settings"},
};
} // namespace

void ParamPage::CaptionsApply() {
  // The language is read from the host on every call, so LanguageChange applies whichever language
  // is current.
  CaptionsApplyTo(this, kParamPageCaptions, static_cast<int>(std::size(kParamPageCaptions)),
                  host_.serviceChinese());
}

void ParamPage::BuildControls() {
  auto *lay = new QHBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(6);

  // Takes the member pointers by reference so the members themselves are set. Each group holds one
  // grid at a fixed 336 px and is added left to right.
  auto gridGroup = [&](QGroupBox *&group, const char *groupName, QTableWidget *&grid, const char *gridName,
                       int rows) {
    group = named<QGroupBox>(this, groupName);
    auto *gl = new QVBoxLayout(group);
    gl->setContentsMargins(4, 4, 4, 4);
    // Grid row 0 is not a table row: the exchange and file code read and write table row n at grid
    // row n + 1, column 2.
    grid = formbuild::grid(group, gridName, 4, rows);
    gl->addWidget(grid);
    group->setFixedWidth(336);
    lay->addWidget(group);
  };
  gridGroup(GBox_ProPara, "GBox_ProPara", SGrid_ProPara, "SGrid_ProPara", 57);
  gridGroup(GBox_AlarmPara, "GBox_AlarmPara", SGrid_AlarmPara, "SGrid_AlarmPara", 43);

  FB_BOX(SBox_ParaConfig, this);
  // Stretch 1 gives the operation column all width left by the two fixed groups; its resize
  // reaches LogResize through the page's event filter.
  lay->addWidget(SBox_ParaConfig, 1);
  QWidget *b = SBox_ParaConfig;
  FB_LABEL(Label_SetParPassword, b, 8, 8);
  FB_EDIT(Edit_SetParPwd, b, 100, 8, 120);
  Edit_SetParPwd->setEchoMode(QLineEdit::Password);
  Edit_SetParPwd->setMaxLength(10);
  FB_LABEL(Label_TgtAdrPar, b, 8, 40);
  FB_COMBO(CBox_TgtAdrPar, b, 100, 40, 80);

  // The groups stack at y 72, 190, 256 and 322 and the reset button at 392, all above y 430, where
  // the log starts.
  FB_GROUP(GBox_ParOprSingle, b, 4, 72, 312, 112);
  FB_LABEL(Label_SetItem, GBox_ParOprSingle, 10, 22);
  FB_LABEL(Label_SetValue, GBox_ParOprSingle, 10, 50);
  FB_EDIT(Edit_SetValue, GBox_ParOprSingle, 90, 50, 120);
  FB_BUTTON(But_ParOprSingleRead, GBox_ParOprSingle, 10, 78, 96);
  FB_BUTTON(But_ParOprSingleWrite, GBox_ParOprSingle, 116, 78, 96);

  FB_GROUP(GBox_ProtectPar, b, 4, 190, 312, 60);
  FB_BUTTON(But_ProtectParWholeRead, GBox_ProtectPar, 10, 24, 96);
  FB_BUTTON(But_ProtectParWholeWrite, GBox_ProtectPar, 116, 24, 96);
  FB_GROUP(GBox_AlarmPar, b, 4, 256, 312, 60);
  FB_BUTTON(But_AlarmParWholeRead, GBox_AlarmPar, 10, 24, 96);
  FB_BUTTON(But_AlarmParWholeWrite, GBox_AlarmPar, 116, 24, 96);
  FB_GROUP(GBox_ParImpExp, b, 4, 322, 312, 60);
  FB_BUTTON(But_ParImport, GBox_ParImpExp, 10, 24, 96);
  FB_BUTTON(But_ParExport, GBox_ParImpExp, 116, 24, 96);
  FB_BUTTON(But_ResFacSet, b, 4, 392, 220);

  FB_PANE(REdit_ParaOprInfo, b);
  host_.pagePaneSet(MsgPane::SetPar, REdit_ParaOprInfo);
  // This is only the first geometry; LogResize keeps x 4 and recomputes width and height whenever
  // the box resizes.
  REdit_ParaOprInfo->setGeometry(4, 430, 320, 100);
  // The menu is a child of the log, so it is deleted with it.
  PMenu_ParSet = new QMenu(REdit_ParaOprInfo);
  PMenu_ParSet->setObjectName(QStringLiteral("PMenu_ParSet"));
  PMenu_ParSetClear = PMenu_ParSet->addAction(QStringLiteral("Clear"));
  PMenu_ParSetClear->setObjectName(QStringLiteral("PMenu_ParSetClear"));
  // The custom policy replaces the text edit's own menu. The requested position is in the log's
  // coordinates, hence mapToGlobal.
  REdit_ParaOprInfo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(REdit_ParaOprInfo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { PMenu_ParSet->popup(REdit_ParaOprInfo->mapToGlobal(pos)); });

  // Each input is its label's buddy: the language switch places it after the label's text.
  Label_SetParPassword->setBuddy(Edit_SetParPwd);
  // Label_SetItem gets no buddy: it has no input of its own and is widened to its box's edge by
  // CtrlPosAdj instead.
  Label_TgtAdrPar->setBuddy(CBox_TgtAdrPar);
  Label_SetValue->setBuddy(Edit_SetValue);
}

// Build runs this after BuildControls and SignalsConnect, so every control it touches exists.
void ParamPage::Init() {
  // Target address 1; the item index is the address.
  PageNumberList(CBox_TgtAdrPar, 0, 15, 1);

  // The single-parameter inputs hide until a row is chosen; the service controls until the
  // unlock password is typed.
  for (QWidget *w : std::initializer_list<QWidget *>{
           Label_SetValue, Edit_SetValue, But_ParOprSingleRead, But_ParOprSingleWrite, GBox_ParImpExp,
           GBox_ParOprSingle, But_ProtectParWholeWrite, But_AlarmParWholeWrite, But_ResFacSet})
    w->hide();

  // Caption colours of the grids' groups.
  GBox_AlarmPara->setStyleSheet(
      QStringLiteral("QGroupBox::title { color: %1; }").arg(MsgKindColor(MsgKind::Orange).name()));
  // The group titles take the colours of the message kinds: red for protection, orange for alarm.
  GBox_ProPara->setStyleSheet(
      QStringLiteral("QGroupBox::title { color: %1; }").arg(MsgKindColor(MsgKind::Red).name()));
}
