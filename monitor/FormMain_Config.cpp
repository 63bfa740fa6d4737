// The parameter tables' working values.
#include "MultiMonitor.h"

#include "ParTables.h"

void TForm_Main::ParaValuesDefault() {
  ProParaValue.clear();
  AlarmParaValue.clear();
  for (int i = 0; i < kProParaCount; ++i)
    ProParaValue.append(ParDefaultText(kProParaTab[i]));
  for (int i = 0; i < kAlarmParaCount; ++i)
    AlarmParaValue.append(ParDefaultText(kAlarmParaTab[i]));
}
