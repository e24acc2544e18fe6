#pragma once
// The recordset layer: a recordset is opened with a catalogue statement, walks its rows in
// order and copies each row's columns by position into the members its DoFieldExchange binds.

#include "zave/database/zave_database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Copies one row into bound members, column by column in the order of the calls.
class CFieldExchange {
public:
    explicit CFieldExchange(const QVariantList* row) : m_row(row) {}

    void Long(int& value);
    void Int(int& value) { Long(value); }
    // A text column, cut to at most maxChars characters as its binding holds.
    void Text(QString& value, int maxChars = 255);
    void Date(QDateTime& value);

private:
    const QVariant* Next();
    const QVariantList* m_row;
    int m_column = 0;
};

class CRecordset {
public:
    explicit CRecordset(CZaveDatabase* database);
    virtual ~CRecordset() = default;
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Opens with "{call Name(?,...)}" (or the bare name) and the values of its markers, and
    // moves to the first row. Throws CDBException when the read fails or the text is not a
    // call of a catalogue statement with that many values.
    void Open(const QString& call, const QVariantList& args = {});
    // The same, with the fall-back for a missing view: when the open fails, the views named
    // (or the statement's own view) are created again and the open is tried once more.
    // False when the second attempt fails too; the recordset is then closed, and `why` (when
    // given) holds the database's message of that attempt.
    bool OpenWithViewFallback(const QString& call, const QVariantList& args = {},
                              const QStringList& views = {}, QString* why = nullptr);
    void Close();
    bool IsOpen() const { return m_open; }

    bool IsEOF() const { return !m_open || m_current >= static_cast<int>(m_result.rows.size()); }
    bool IsBOF() const { return !m_open || m_result.rows.empty() || m_current < 0; }
    void MoveNext();
    int GetRecordCount() const { return static_cast<int>(m_result.rows.size()); }

    // A column of the current row by position or by name (names compare without regard
    // to case); an invalid value when there is no such column or row.
    QVariant GetFieldValue(int index) const;
    QVariant GetFieldValue(const QString& name) const;

    CZaveDatabase* m_pDatabase;

protected:
    // Binds the members in the order of the result's columns.
    virtual void DoFieldExchange(CFieldExchange& fx);

private:
    void Load();
    StatementResult m_result;
    int m_current = 0;
    bool m_open = false;
};

// Base of the recordsets of the study tables; it adds nothing to the layer here but keeps the
// family the program's other recordsets derive from.
class CDB_BaseClass : public CRecordset {
public:
    explicit CDB_BaseClass(CZaveDatabase* database) : CRecordset(database) {}
};
