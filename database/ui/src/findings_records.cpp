/*
 * The findings options of studies are read and written here through the recordset's stored calls
 * and named statements. LoadOptions fills a TLaudoOptionSet, which has one array per category,
 * either with a study's values or with the option names alone. InsertOption and DeleteOption
 * change the database first and then the set in memory to match. SaveStudyValues replaces a
 * study's stored values with every value in the set, inside one transaction. A value is text, and
 * it counts as checked when it begins with a non-zero whole number.
 */
#include "zave/database/ui/findings_records.h"

#include <zave/log.h>

#include <algorithm>

namespace {

// The whole number a text begins with, as the C library reads it; 0 without one.
int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    // At most one sign is accepted, and it must come before the digits.
    if (end < t.size() && (t[end] == u'+' || t[end] == u'-'))
        ++end;
    const qsizetype digits = end;
    // Only ASCII digits are counted, because isDigit also accepts digits from other scripts. For
    // example, " 12abc" reads as 12, "-0" as 0, and both "+" and "abc" as 0.
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    if (end == digits)
        return 0;
    bool ok = false;
    const qlonglong value = t.left(end).toLongLong(&ok);
    // Values beyond the int range are clamped to its limits, and text too long for a qlonglong
    // gives 0.
    return ok ? int(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX)) : 0;
}

int ToWhole(const QVariant& value)
{
    if (value.isNull())
        return 0;
    // Strings are read by their leading number, so "3 x" gives 3.
    if (value.typeId() == QMetaType::QString)
        return LeadingNumber(value.toString());
    return value.toInt();
}

}  // namespace

BOOL LaudoValueChecked(const QString& valor)
{
    // For example, "1" and "2 marks" are checked, while "0", "" and "x" are not.
    return LeadingNumber(valor) != 0;
}

QString LaudoValueOf(BOOL checked)
{
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}

void CDB_Laudo::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Long(m_estudio_id);
    fx.Long(m_opcion_id);
    fx.Text(m_valor_str);
}

void CDB_Laudo::LoadOptions(TLaudoOptionSet& set, int studyId, int category)
{
    if (studyId >= 0)
        Open(QStringLiteral("{call GetAllLaudoOptionValues(?,?)}"), {studyId, category});
    else
        Open(QStringLiteral("{call GetLaudoOptionsNames(?)}"), {category});
    for (; !IsEOF(); MoveNext()) {
        auto option = std::make_unique<TLaudoOption>();
        option->ID = ToWhole(GetFieldValue(QStringLiteral("ID")));
        option->categoria = ToWhole(GetFieldValue(QStringLiteral("categoria_id")));
        option->tipo = ToWhole(GetFieldValue(QStringLiteral("tipo")));
        option->aux = GetFieldValue(QStringLiteral("aux")).toString();
        option->Valor = GetFieldValue(QStringLiteral("Valor")).toString();
        option->Name = GetFieldValue(QStringLiteral("Name")).toString();
        // A row with a category outside the set is logged and skipped, so the indexing below stays
        // in range.
        if (option->categoria < 0 || option->categoria >= kLaudoCategories) {
            zave::log::Warning(QStringLiteral("findings option %1 has the unknown category %2")
                                   .arg(option->ID)
                                   .arg(option->categoria)
                                   .toStdString());
            continue;
        }
        set[std::size_t(option->categoria)].push_back(std::move(option));
    }
    Close();
}

int CDB_Laudo::InsertOption(const QString& name, int category, int tipo, const QString& aux, TLaudoOptionSet* set)
{
    Close();
    int id = -1;
    try {
        const StatementResult result =
            m_pDatabase->Execute(QStringLiteral("InsertLaudoOption"), {name, category, tipo, aux});
        // The new id is the first column of the first row returned. With no row it stays -1 and
        // the set is left untouched.
        if (!result.rows.empty() && !result.rows.front().isEmpty())
            id = result.rows.front().front().toInt();
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("InsertLaudoOption refused: %1").arg(e.m_strError).toStdString());
        return -1;
    }
    if (set && id >= 0 && category >= 0 && category < kLaudoCategories) {
        auto option = std::make_unique<TLaudoOption>();
        option->ID = id;
        option->categoria = category;
        option->tipo = tipo;
        option->aux = aux;
        option->Name = name;
        (*set)[std::size_t(category)].push_back(std::move(option));
    }
    return id;
}

BOOL CDB_Laudo::DeleteOption(const QString& name, int category, TLaudoOptionSet* set)
{
    Close();
    try {
        m_pDatabase->Execute(QStringLiteral("DeleteLaudoOption"), {name, category});
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("DeleteLaudoOption refused: %1").arg(e.m_strError).toStdString());
        return FALSE;
    }
    if (set && category >= 0 && category < kLaudoCategories) {
        TLaudoOptionArray& options = (*set)[std::size_t(category)];
        // Every option of that name in the category is removed, the same options the statement was
        // given by name and category.
        std::erase_if(options, [&](const std::unique_ptr<TLaudoOption>& o) { return o->Name == name; });
    }
    return TRUE;
}

int CDB_Laudo::CountStudyValues(int studyId)
{
    if (studyId < 0)
        return 0;
    Open(QStringLiteral("{call GetLaudoStudyCantOptions(?)}"), {studyId});
    // An empty result counts as zero values.
    const int count = IsEOF() ? 0 : ToWhole(GetFieldValue(QStringLiteral("Cant")));
    Close();
    return count;
}

BOOL CDB_Laudo::SaveStudyValues(const TLaudoOptionSet& set, int studyId)
{
    if (studyId < 0)
        return FALSE;
    Close();
    try {
        CZaveDatabase::Transaction transaction(*m_pDatabase);
        // The existing rows are deleted only when the study has some.
        if (CountStudyValues(studyId) > 0)
            m_pDatabase->Execute(QStringLiteral("DeleteErgoStudyLaudo"), {studyId});
        for (const TLaudoOptionArray& options : set) {
            for (const auto& option : options)
                m_pDatabase->Execute(QStringLiteral("InsertLaudoValue"), {studyId, option->ID, option->Valor});
        }
        // If a statement throws before this point, Commit is never reached and the changes are not
        // committed.
        transaction.Commit();
        return TRUE;
    } catch (const CDBException& e) {
        ReportDatabaseError(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError), e.m_strStatement);
        return FALSE;
    }
}
