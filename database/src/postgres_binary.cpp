// Statements of large byte values on a server: run through libpq on the connection's own link,
// their values and rows in the server's binary form. Qt's driver sends a byte value as escaped
// text inside the statement and reads it back the same way, which for the megabytes a study
// keeps beside its rows costs many times the transfer.

#include "zave/database/zave_database.h"
#include "database_texts.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <arpa/inet.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The server's type numbers of the columns this path reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kVarchar = 1043,
              kBpchar = 1042, kName = 19;

PGconn* LinkOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt names the type by libpq's struct, pg_conn; older versions named it PGconn.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// "?" markers outside quotes become $1, $2, ...
std::string NumberedMarkers(const QString& sql)
{
    std::string out;
    const QByteArray text = sql.toUtf8();
    bool inQuote = false;
    int marker = 0;
    for (const char c : text) {
        if (c == '\'')
            inQuote = !inQuote;
        if (c == '?' && !inQuote) {
            out += '$' + std::to_string(++marker);
            continue;
        }
        out += c;
    }
    return out;
}

std::int64_t BigEndian(const char* bytes, int length)
{
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    // Sign-extended from its width.
    const int shift = 64 - 8 * length;
    return static_cast<std::int64_t>(value << shift) >> shift;
}

// Appends the rows of a result in the server's binary form to `result`. False at a column of a
// type this path does not read.
bool TakeRows(const PGresult* answer, StatementResult& result)
{
    const int columns = PQnfields(answer);
    for (int r = 0; r < PQntuples(answer); ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(answer, r, c)) {
                row << QVariant();
                continue;
            }
            const char* bytes = PQgetvalue(answer, r, c);
            const int length = PQgetlength(answer, r, c);
            switch (PQftype(answer, c)) {
            case kBytea: row << QByteArray(bytes, length); break;
            case kInt2:
            case kInt4:
            case kInt8: row << QVariant::fromValue<qlonglong>(BigEndian(bytes, length)); break;
            case kBool: row << (length > 0 && bytes[0] != 0); break;
            case kText:
            case kVarchar:
            case kBpchar:
            case kName: row << QString::fromUtf8(bytes, length); break;
            default: return false;
            }
        }
        result.rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace

std::optional<StatementResult> CZaveDatabase::RunBinary(const CatalogueStatement& statement, const QVariantList& args,
                                                        bool underSavepoint)
{
    PGconn* link = LinkOf(Handle());
    // A result Qt's driver still reads row by row holds the link: the driver's own way then.
    if (!link || PQstatus(link) != CONNECTION_OK || PQtransactionStatus(link) == PQTRANS_ACTIVE)
        return std::nullopt;

    const PreparedText prepared = PrepareText(statement, m_engine);
    const std::string sql = NumberedMarkers(prepared.sql);
    const std::size_t count = prepared.argumentOfMarker.size();
    std::vector<QByteArray> values(count);
    std::vector<const char*> pointers(count, nullptr);
    std::vector<int> lengths(count, 0);
    std::vector<int> formats(count, 0);
    std::vector<Oid> types(count, 0);  // 0: the server infers it from the statement
    for (std::size_t i = 0; i < count; ++i) {
        const int argument = prepared.argumentOfMarker[i];
        const SqlParam param = statement.params.at(std::size_t(argument));
        const QVariant& value = args.at(argument);
        if (param == SqlParam::Binary)
            types[i] = kBytea;
        if (!value.isValid() || value.isNull())
            continue;
        switch (param) {
        case SqlParam::Binary:
            values[i] = value.toByteArray();
            formats[i] = 1;
            types[i] = kBytea;
            break;
        case SqlParam::Int:
            values[i] = QByteArray::number(value.toInt());
            break;
        case SqlParam::Double:
            values[i] = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case SqlParam::Text:
        case SqlParam::Filter:
        case SqlParam::DateTime:
            // The catalogue's binary statements take texts and numbers besides their bytes.
            values[i] = value.toString().toUtf8();
            break;
        }
        // A pointer even for an empty value: only a null pointer is NULL.
        pointers[i] = values[i].isNull() ? "" : values[i].constData();
        lengths[i] = int(values[i].size());
    }
    // The rows come one at a time, each result freed once its values are taken: the bytes are
    // never held whole twice, and the client library reuses one row's memory for the next.
    StatementResult result;
    std::optional<QString> refusal;
    const bool sent = PQsendQueryParams(link, sql.c_str(), int(count), types.data(), pointers.data(), lengths.data(),
                                        formats.data(), 1) != 0;
    if (sent)
        PQsetSingleRowMode(link);
    else
        refusal = QString::fromUtf8(PQerrorMessage(link));
    // Every result is taken, also past a refusal: the link is then free for the next statement.
    for (PGresult* answer = sent ? PQgetResult(link) : nullptr; answer; answer = PQgetResult(link)) {
        const ExecStatusType status = PQresultStatus(answer);
        if (refusal) {
            // Only taken.
        } else if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (result.columns.isEmpty()) {
                for (int c = 0; c < PQnfields(answer); ++c)
                    result.columns << QString::fromUtf8(PQfname(answer, c));
            }
            if (!TakeRows(answer, result))
                refusal = QStringLiteral("a column of a type this program does not read");
            if (status != PGRES_SINGLE_TUPLE) {
                const char* affected = PQcmdTuples(answer);
                result.rowsAffected = affected && *affected ? std::atoi(affected) : 0;
            }
        } else {
            refusal = QString::fromUtf8(PQresultErrorMessage(answer));
            const char* state = PQresultErrorField(answer, PG_DIAG_SQLSTATE);
            if (state && std::strcmp(state, kServerLockTimeout) == 0)
                refusal = RowWaitOverText(*refusal);
        }
        PQclear(answer);
    }
    if (refusal) {
        QString why = refusal->trimmed();
        if (why.isEmpty())
            why = dbtext::Text(dbtext::kConnectionLost);
        if (underSavepoint)
            UndoStatement(true);
        throw CDBException(why, statement.name, -1);
    }
    return result;
}
