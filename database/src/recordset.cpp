/*
 * Turns the rows of a catalogue statement into a cursor whose current row fills a subclass's
 * fields. Open checks the call and its argument count, runs the statement through the database,
 * and loads the first row. Load hands the current row to DoFieldExchange through a fresh
 * CFieldExchange, whose Long, Text and Date calls each take the next column in turn. MoveNext
 * advances the cursor and loads again. OpenWithViewFallback retries once after creating the views
 * the statement reads.
 */
#include "zave/database/recordset.h"

#include <algorithm>

namespace {

QDateTime ToDateTime(const QVariant& value)
{
    // A null value gives an invalid QDateTime. A date becomes midnight. A text is tried as ISO
    // first, then as "yyyy-MM-dd HH:mm:ss". Every result has no zone attached.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        // The stored wall-clock time, whatever zone the driver attached to it.
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : QDateTime();
}

}  // namespace

const QVariant* CFieldExchange::Next()
{
    // The column advances even when nothing is returned, so DoFieldExchange must call the exchange
    // methods in the row's column order.
    const int column = m_column++;
    if (!m_row || column >= m_row->size())
        return nullptr;
    return &m_row->at(column);
}

void CFieldExchange::Long(int& value)
{
    // A missing column leaves the field as it was, while a NULL column sets it to 0.
    if (const QVariant* v = Next())
        value = v->isNull() ? 0 : v->toInt();
}

void CFieldExchange::Text(QString& value, int maxChars)
{
    // As the column counts them: a character beyond the Basic Multilingual Plane is one.
    if (const QVariant* v = Next()) {
        value = v->isNull() ? QString() : v->toString();
        // The UTF-16 size is only a quick test. With maxChars 3, a text of two non-BMP characters
        // plus one ASCII character has size 5 but only 3 code points, so it is kept whole.
        if (value.size() > maxChars)
            if (const QList<uint> chars = value.toUcs4(); chars.size() > maxChars)
                value = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), maxChars);
    }
}

void CFieldExchange::Date(QDateTime& value)
{
    if (const QVariant* v = Next())
        value = ToDateTime(*v);
}

CRecordset::CRecordset(CZaveDatabase* database) : m_pDatabase(database) {}

void CRecordset::DoFieldExchange(CFieldExchange&) {}

void CRecordset::Open(const QString& call, const QVariantList& args)
{
    Close();
    const auto parsed = ParseCallEscape(call);
    if (!parsed)
        throw CDBException(QStringLiteral("Not a call of a catalogue statement: %1").arg(call), call, -1);
    // A negative marker count skips this check.
    if (parsed->markers >= 0 && parsed->markers != args.size()) {
        throw CDBException(QStringLiteral("%1 has %2 markers but %3 values")
                               .arg(parsed->name)
                               .arg(parsed->markers)
                               .arg(args.size()),
                           call, -1);
    }
    if (!m_pDatabase)
        throw CDBException(QStringLiteral("The recordset has no database"), call, -1);
    m_result = m_pDatabase->Execute(parsed->name, args);
    m_open = true;
    m_current = 0;
    // An empty result loads nothing, so the fields keep their previous values.
    Load();
}

bool CRecordset::OpenWithViewFallback(const QString& call, const QVariantList& args, const QStringList& views,
                                      QString* why)
{
    try {
        Open(call, args);
        return true;
    } catch (const CDBException&) {
    }
    // The first failure is dropped: the second attempt's error is the one reported.
    try {
        QStringList toCreate = views;
        if (toCreate.isEmpty()) {
            const auto parsed = ParseCallEscape(call);
            const CatalogueStatement* statement = parsed ? FindStatement(parsed->name) : nullptr;
            const QString view = statement ? statement->view : QString();
            if (view.startsWith(QStringLiteral("GetStudiesFiltered"), Qt::CaseInsensitive)) {
                // The three date views of the study search come back together.
                toCreate << QStringLiteral("GetStudiesFilteredBothDates2") << QStringLiteral("GetStudiesFilteredEndDate2")
                         << QStringLiteral("GetStudiesFilteredStartDate2");
            } else if (!view.isEmpty()) {
                toCreate << view;
            }
        }
        const QStringList existing = m_pDatabase->Handle().tables(QSql::Views);
        for (const QString& view : toCreate) {
            const bool exists = std::any_of(existing.begin(), existing.end(), [&](const QString& name) {
                // Only the part after the last dot is compared, case-insensitively, so
                // schema-qualified names also match.
                return name.section(u'.', -1).compare(view, Qt::CaseInsensitive) == 0;
            });
            if (!exists)
                m_pDatabase->CreateView(view);
        }
        // Close clears whatever the failed Open left behind before the retry.
        Close();
        Open(call, args);
        return true;
    } catch (const CDBException& e) {
        // A failure while creating a view or in the retry leaves the recordset closed.
        Close();
        if (why)
            *why = e.m_strError;
        return false;
    }
}

void CRecordset::Close()
{
    m_open = false;
    m_result = StatementResult();
    m_current = 0;
}

void CRecordset::Load()
{
    if (IsEOF())
        return;
    CFieldExchange fx(&m_result.rows[static_cast<std::size_t>(m_current)]);
    DoFieldExchange(fx);
}

void CRecordset::MoveNext()
{
    if (IsEOF())
        return;
    ++m_current;
    Load();
}

QVariant CRecordset::GetFieldValue(int index) const
{
    if (IsEOF() || index < 0)
        return {};
    const QVariantList& row = m_result.rows[static_cast<std::size_t>(m_current)];
    // An index past the row's end gives an invalid QVariant rather than failing.
    return index < row.size() ? row.at(index) : QVariant();
}

QVariant CRecordset::GetFieldValue(const QString& name) const
{
    for (int i = 0; i < m_result.columns.size(); ++i) {
        // The first column whose name matches, ignoring case, wins; no match gives an invalid
        // QVariant.
        if (m_result.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return GetFieldValue(i);
    }
    return {};
}
