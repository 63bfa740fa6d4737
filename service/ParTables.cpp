#include "ParTables.h"

const PARADEFINE ProParaTab[ProParaCount] = {};
const PARADEFINE AlarmParaTab[AlarmParaCount] = {};

int parRowCount(ParTable table) { return table == ParTable::Protect ? ProParaCount : AlarmParaCount; }
const PARADEFINE *parRow(ParTable table, int row)
{
    if (row < 0 || row >= parRowCount(table))
        return nullptr;
    return table == ParTable::Protect ? &ProParaTab[row] : &AlarmParaTab[row];
}
QString parName(const PARADEFINE &row, bool chinese) { return chinese ? parNameZh(row) : parNameEn(row); }
QString parNameZh(const PARADEFINE &row) { return QString::fromUtf8(row.nameZh); }
QString parNameEn(const PARADEFINE &row) { return QString::fromUtf8(row.nameEn); }
QString parUnit(const PARADEFINE &row) { return QString::fromUtf8(row.unit); }
QString parDefaultText(const PARADEFINE &row) { return QString::fromUtf8(row.defaultText); }
QString parRawToText(quint32, const PARADEFINE &) { return QString(); }
ParRawValue parTextToRaw(const QString &, const PARADEFINE &) { return {ParRawStatus::NoNumber, 0}; }
