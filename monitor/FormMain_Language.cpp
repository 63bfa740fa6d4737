// Language switch: every caption, list and grid heading in the chosen language, then the inputs
// placed after their labels.
#include "MultiMonitor.h"
#include "QtOwnTranslation.h"

#include "BatInfoPage.h"
#include "Captions.h"
#include "ConfigPage.h"
#include "DevicePage.h"
#include "HistoryPage.h"
#include "PageLayout.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>

void TForm_Main::IntfaceSwitchLanguage() {
  useQtOwnTranslation(Context->LanguageFlg); // Qt's own buttons and dialogs in the same language
  // Captions, state-dependent texts, hints (controls not built yet are skipped).
  setWindowTitle(QStringLiteral("Orvane_V2.7.3"));
  for (int t = 0; t < kCaptionTableCount; ++t) {
    const CaptionTable &table = kCaptionTables[t];
    for (int i = 0; i < table.count; ++i) {
      const CaptionRow &row = table.rows[i];
      QWidget *w = findChild<QWidget *>(QString::fromLatin1(row.control));
      CaptionSet(w, Tr(row.zh, row.en));
    }
  }
  HintLanguageSwitch();
  Page_Config->LanguageChange();

  // The pages' grids, lists and texts once built (a page built later takes the language it finds).
  Page_BatInfo->LanguageChange();
  Page_Param->LanguageChange();
  Page_Upgrade->LanguageChange();
  Page_History->LanguageChange();
  Page_Device->LanguageChange();

  // Inputs placed after their labels, whose widths change with the language.
  CtrlPosAdj();
}
