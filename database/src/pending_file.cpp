// The pending-statement file: its records, their text, and the file itself.

#include "zave/database/pending_sql.h"

#include "zave/core/helpers.h"

#include "zave/database/catalogue.h"
#include "zave/database/zave_database.h"

#include <zave/archive.h>
#include <zave/byte_stream.h>
#include <zave/paths.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* MarkerText(PendingMarker marker)
{
    switch (marker) {
    case PendingMarker::StudyStart: return kNoStudyStart;
    case PendingMarker::StudyEnd: return kNoStudyEnd;
    case PendingMarker::StageStart: return kNoEtapaStart;
    case PendingMarker::StageEnd: return kNoEtapaEnd;
    case PendingMarker::None: break;
    }
    return "";
}

// JSON with every character outside ASCII written as \uXXXX, so the record's bytes are the
// same whatever code page a reader of framework strings assumes.
std::string AsciiJson(const QJsonObject& object)
{
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    std::string out;
    out.reserve(static_cast<std::size_t>(json.size()));
    for (QChar c : json) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
            out += buffer;
        }
    }
    return out;
}

QJsonValue EncodeValue(const PendingValue& v, const SqlParam* param)
{
    if (v.placeholder == PendingValue::Placeholder::StudyKey)
        return QJsonObject{{QStringLiteral("key"), QStringLiteral("study")}};
    if (v.placeholder == PendingValue::Placeholder::StageKey)
        return QJsonObject{{QStringLiteral("key"), QStringLiteral("stage")}};
    if (!v.value.isValid() || v.value.isNull())
        return QJsonValue::Null;
    const SqlParam kind = param ? *param : SqlParam::Text;
    switch (kind) {
    case SqlParam::Int: return v.value.toInt();
    case SqlParam::Double: return v.value.toDouble();
    case SqlParam::DateTime: {
        const QDateTime dt = v.value.toDateTime();
        if (!dt.isValid())
            return QJsonValue::Null;
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    case SqlParam::Text:
    case SqlParam::Filter: return v.value.toString();
    }
    return QJsonValue::Null;
}

std::optional<PendingValue> DecodeValue(const QJsonValue& json, SqlParam param, QString* reason)
{
    auto fail = [&](const QString& why) -> std::optional<PendingValue> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (json.isObject()) {
        const QJsonObject o = json.toObject();
        const QString key = o.value(QStringLiteral("key")).toString();
        if (o.size() != 1 || param != SqlParam::Int)
            return fail(QStringLiteral("a key placeholder where no key belongs"));
        if (key == QStringLiteral("study"))
            return PendingValue::StudyKey();
        if (key == QStringLiteral("stage"))
            return PendingValue::StageKey();
        return fail(QStringLiteral("an unknown placeholder"));
    }
    if (json.isNull())
        return PendingValue{};
    switch (param) {
    case SqlParam::Int: {
        const double d = json.toDouble(NAN);
        if (!json.isDouble() || std::trunc(d) != d || d < INT32_MIN || d > INT32_MAX)
            return fail(QStringLiteral("a value that is not a whole number"));
        return PendingValue{QVariant(static_cast<int>(d)), {}};
    }
    case SqlParam::Double:
        if (!json.isDouble())
            return fail(QStringLiteral("a value that is not a number"));
        return PendingValue{QVariant(json.toDouble()), {}};
    case SqlParam::Text:
        if (!json.isString())
            return fail(QStringLiteral("a value that is not a text"));
        return PendingValue{QVariant(json.toString()), {}};
    case SqlParam::DateTime: {
        const QDateTime dt = QDateTime::fromString(json.toString(), Qt::ISODate);
        if (!json.isString() || !dt.isValid())
            return fail(QStringLiteral("a value that is not a date"));
        return PendingValue{QVariant(dt), {}};
    }
    case SqlParam::Filter: break;
    }
    return fail(QStringLiteral("a value of a kind no pending statement takes"));
}

}  // namespace

PendingRecord PendingRecord::Marker(PendingMarker marker)
{
    PendingRecord record;
    record.marker = marker;
    return record;
}

PendingRecord PendingRecord::Entry(const QString& statement, std::vector<PendingValue> values)
{
    PendingRecord record;
    record.statement = statement;
    record.values = std::move(values);
    record.entryId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return record;
}

PendingRecord PendingRecord::Entry(const QString& statement, const QVariantList& values)
{
    std::vector<PendingValue> pending;
    pending.reserve(static_cast<std::size_t>(values.size()));
    for (const QVariant& v : values)
        pending.push_back({v, PendingValue::Placeholder::None});
    return Entry(statement, std::move(pending));
}

std::string EncodePendingRecord(const PendingRecord& record)
{
    if (record.marker != PendingMarker::None)
        return MarkerText(record.marker);
    const CatalogueStatement* statement = FindStatement(record.statement);
    QJsonArray values;
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        const SqlParam* param =
            statement && i < statement->params.size() ? &statement->params[i] : nullptr;
        values.append(EncodeValue(record.values[i], param));
    }
    QJsonObject object{{QStringLiteral("id"), record.entryId},
                       {QStringLiteral("statement"), record.statement},
                       {QStringLiteral("values"), values}};
    if (record.told)
        object.insert(QStringLiteral("told"), true);
    return AsciiJson(object);
}

std::optional<PendingRecord> DecodePendingRecord(const std::string& text, QString* reason)
{
    for (PendingMarker marker : {PendingMarker::StudyStart, PendingMarker::StudyEnd, PendingMarker::StageStart,
                                 PendingMarker::StageEnd}) {
        if (text == MarkerText(marker))
            return PendingRecord::Marker(marker);
    }
    auto fail = [&](const QString& why) -> std::optional<PendingRecord> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("not an entry of the program (statement text is never run)"));
    const QJsonObject o = doc.object();
    static const QRegularExpression idPattern(QStringLiteral("^[0-9A-Za-z-]{1,40}$"));
    const QString id = o.value(QStringLiteral("id")).toString();
    if (!idPattern.match(id).hasMatch())
        return fail(QStringLiteral("an entry without a valid id"));
    const CatalogueStatement* statement = FindStatement(o.value(QStringLiteral("statement")).toString());
    if (!statement || !statement->pendingAllowed)
        return fail(QStringLiteral("an entry naming no statement that may wait in this file"));
    const QJsonArray values = o.value(QStringLiteral("values")).toArray();
    if (!o.value(QStringLiteral("values")).isArray() ||
        values.size() != static_cast<qsizetype>(statement->params.size()))
        return fail(QStringLiteral("an entry of %1 with the wrong number of values").arg(statement->name));
    PendingRecord record;
    record.statement = statement->name;
    record.entryId = id;
    record.told = o.value(QStringLiteral("told")).toBool(false);
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto value = DecodeValue(values.at(i), statement->params[static_cast<std::size_t>(i)], reason);
        if (!value)
            return std::nullopt;
        record.values.push_back(*value);
    }
    return record;
}

std::vector<std::string> ReadStringRecords(const std::string& bytes, bool* complete)
{
    std::vector<std::string> records;
    bool ok = true;
    try {
        zave::CArchive ar{std::string_view(bytes)};
        while (!ar.AtEnd())
            records.push_back(ar.ReadString());
    } catch (const zave::ArchiveError&) {
        ok = false;  // a cut or damaged record ends the reading
    }
    if (complete)
        *complete = ok;
    return records;
}

CPendingSqlFile::Lock::Lock(const CPendingSqlFile& file) : m_lock(file.Path()) {}

CPendingSqlFile::CPendingSqlFile() : m_path(DefaultPath()) {}

CPendingSqlFile::CPendingSqlFile(fs::path path) : m_path(std::move(path)) {}

fs::path CPendingSqlFile::DefaultPath()
{
    return zave::core::PendingSqlFilePath();
}

void CPendingSqlFile::AppendEncoded(const std::vector<std::string>& records)
{
    zave::core::AppendPendingRecords(m_path, records);
}

void CPendingSqlFile::Append(const PendingRecord& record)
{
    AppendEncoded({EncodePendingRecord(record)});
}

std::uintmax_t CPendingSqlFile::Size() const
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(m_path, ec);
    return ec ? 0 : size;
}

void CPendingSqlFile::TruncateTo(std::uintmax_t size)
{
    Lock lock(*this);
    std::error_code ec;
    fs::resize_file(m_path, size, ec);
}

std::vector<std::string> CPendingSqlFile::ReadAll(bool* complete) const
{
    if (complete)
        *complete = true;
    std::ifstream in(m_path, std::ios::binary);
    if (!in.is_open())
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadStringRecords(bytes, complete);
}

void CPendingSqlFile::Rewrite(const std::vector<std::string>& records)
{
    if (records.empty()) {
        std::error_code ec;
        fs::remove(m_path, ec);
        if (ec)
            throw std::system_error(ec, "cannot remove " + m_path.string());
        return;
    }
    zave::paths::WriteFileAtomically(m_path, zave::core::EncodePendingRecords(records), fs::perms::owner_read | fs::perms::owner_write);
}

void AppendPendingSql(CZaveDatabase& database, const PendingRecord& record)
{
    database.AppendPending(record);
}
