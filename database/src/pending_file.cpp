// The pending-statement file: its records, their text, and the file itself.

#include "zave/database/pending_sql.h"

#include "zave/core/helpers.h"

#include "zave/database/catalogue.h"
#include "zave/database/signal_files.h"
#include "zave/database/zave_database.h"

#include <zave/archive.h>
#include <zave/byte_stream.h>
#include <zave/codepage.h>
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
#include <ctime>
#include <fstream>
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
    case SqlParam::Binary: break;  // no statement that waits in the file takes bytes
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
    case SqlParam::Filter:
    case SqlParam::Binary: break;
    }
    return fail(QStringLiteral("a value of a kind no pending statement takes"));
}

// An entry written here opens with its check: `{"crc":"` and eight lowercase hex digits of the
// CRC-32 of the entry's other bytes, then `",`. Those other bytes, `{` and what follows the
// check, are the entry as it was written before entries had a check, so an older file reads on.
constexpr std::string_view kCheckOpen = "{\"crc\":\"";
constexpr std::size_t kCheckDigits = 8;
constexpr std::string_view kCheckClose = "\",";
constexpr std::size_t kCheckLength = kCheckOpen.size() + kCheckDigits + kCheckClose.size();

// The keys an entry's object may hold besides its check.
bool IsEntryKey(const QString& key)
{
    return key == QLatin1String("id") || key == QLatin1String("statement") || key == QLatin1String("values") ||
           key == QLatin1String("told");
}

std::string WithCheck(const std::string& json)
{
    char check[kCheckLength + 1];
    std::snprintf(check, sizeof check, "{\"crc\":\"%08x\",",
                  static_cast<unsigned>(signal_file::Crc32(json.data(), json.size())));
    return check + json.substr(1);
}

// The entry's JSON without its check, once the check holds; an entry of an older program has
// none and is taken as it is. The writer escapes every character outside printable ASCII, so a
// raw control character or any other byte is damage, with a check or without.
std::optional<std::string> CheckedEntry(const std::string& text, QString* reason)
{
    auto fail = [&](const QString& why) -> std::optional<std::string> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (text.empty() || text.front() != '{')
        return text;  // no entry of this program: the parse says so
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80)
            return fail(QStringLiteral("an entry holding a character its writer never leaves raw: it is damaged"));
    }
    if (!std::string_view(text).starts_with(kCheckOpen))
        return text;
    std::uint32_t recorded = 0;
    for (std::size_t i = kCheckOpen.size(); i < kCheckOpen.size() + kCheckDigits; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(c >= 'a' && c <= 'f'))
            return fail(QStringLiteral("an entry whose check is not readable: it is damaged"));
        recorded = (recorded << 4) | static_cast<std::uint32_t>(digit ? c - '0' : c - 'a' + 10);
    }
    if (std::string_view(text).substr(kCheckOpen.size() + kCheckDigits, kCheckClose.size()) != kCheckClose)
        return fail(QStringLiteral("an entry whose check is not readable: it is damaged"));
    std::string json = "{" + text.substr(kCheckLength);
    if (signal_file::Crc32(json.data(), json.size()) != recorded)
        return fail(QStringLiteral("an entry whose bytes do not match its check: it is damaged"));
    return json;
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
    return WithCheck(AsciiJson(object));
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
    const std::optional<std::string> json = CheckedEntry(text, reason);
    if (!json)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("not an entry of the program (statement text is never run)"));
    const QJsonObject o = doc.object();
    // The writer writes no other key: one that is not its own (a check's name damaged, too) is
    // damage.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!IsEntryKey(it.key()))
            return fail(QStringLiteral("an entry with a member its writer never writes: it is damaged"));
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

namespace {

// Where a record lies, as the archive frames a text: a length prefix of 1, 3 or 7 bytes, then
// that many bytes in Windows-1252.
struct PendingFrame {
    std::size_t text = 0;  // where its text starts
    std::size_t end = 0;   // where the next record starts
};

std::uint64_t PendingLengthField(std::string_view bytes, std::size_t at, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The record that starts at `at`; nothing when its prefix is not one the archive writes or its
// text runs past the end of the bytes.
std::optional<PendingFrame> FramePendingRecordAt(std::string_view bytes, std::size_t at)
{
    const std::size_t left = bytes.size() - at;
    std::size_t prefix = 1;
    std::uint64_t length = static_cast<unsigned char>(bytes[at]);
    if (length == 0xFF) {
        if (left < 3)
            return std::nullopt;
        prefix = 3;
        length = PendingLengthField(bytes, at + 1, 2);
        if (length == 0xFFFE)
            return std::nullopt;  // a wide-character text: never written here
        if (length == 0xFFFF) {
            if (left < 7)
                return std::nullopt;
            prefix = 7;
            length = PendingLengthField(bytes, at + 3, 4);
            if (length == 0xFFFFFFFF)
                return std::nullopt;  // a 64-bit length: never written here
        }
    }
    if (length > left - prefix)
        return std::nullopt;
    return PendingFrame{at + prefix, at + prefix + static_cast<std::size_t>(length)};
}

std::string PendingTextOf(std::string_view bytes, const PendingFrame& frame)
{
    return zave::Cp1252ToUtf8(bytes.substr(frame.text, frame.end - frame.text));
}

// A text that another program may have written here: not empty (a run of zero bytes is
// damage), a line of text, and not one of this program's (a marker or an entry that does not
// decode is one of its records damaged).
bool IsOtherProgramText(std::string_view bytes, const PendingFrame& frame)
{
    if (frame.end == frame.text || bytes[frame.text] == '{' || bytes[frame.text] == '#')
        return false;
    for (std::size_t i = frame.text; i < frame.end; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// A whole record of this program at `at`, a marker or an entry the replay would run: its
// place, and its text in `text`.
std::optional<PendingFrame> ProgramRecordAt(std::string_view bytes, std::size_t at, std::string& text)
{
    const std::optional<PendingFrame> frame = FramePendingRecordAt(bytes, at);
    // Cheap checks first: every record of the program is a marker or a JSON object.
    if (!frame || frame->end == frame->text)
        return std::nullopt;
    const char first = bytes[frame->text];
    const char last = bytes[frame->end - 1];
    if (!(first == '#' || (first == '{' && last == '}')))
        return std::nullopt;
    text = PendingTextOf(bytes, *frame);
    if (!DecodePendingRecord(text))
        return std::nullopt;
    return frame;
}

}  // namespace

PendingReading ReadPendingRecords(std::string_view bytes)
{
    PendingReading reading;
    std::string text;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (const std::optional<PendingFrame> record = ProgramRecordAt(bytes, at, text)) {
            reading.records.push_back(std::move(text));
            at = record->end;
            continue;
        }
        // No record of this program here. The next one is the first place after this where a
        // whole record of it lies: a record holds no other, so no place inside an intact record
        // passes for one, and nothing is taken from damaged bytes but whole records.
        std::size_t next = at + 1;
        while (next < bytes.size() && !ProgramRecordAt(bytes, next, text))
            ++next;
        // Texts of another program (an older one's SQL statements) framed one after the other
        // from here are records, which the replay drops; from the first that is not, up to that
        // place, the bytes are one damaged stretch.
        std::size_t end = at;
        while (end < next) {
            const std::optional<PendingFrame> other = FramePendingRecordAt(bytes, end);
            if (!other || other->end > next || !IsOtherProgramText(bytes, *other))
                break;
            reading.records.push_back(PendingTextOf(bytes, *other));
            end = other->end;
        }
        if (end < next)
            reading.damaged.push_back({end, next - end, reading.records.size()});
        at = next;
    }
    return reading;
}

std::vector<std::string> ReadStringRecords(const std::string& bytes, bool* complete)
{
    PendingReading reading = ReadPendingRecords(bytes);
    if (complete)
        *complete = reading.damaged.empty();
    return std::move(reading.records);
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

zave::core::PendingAppendPlace CPendingSqlFile::AppendEncodedAt(const std::vector<std::string>& records)
{
    return zave::core::AppendPendingRecordsAt(m_path, records);
}

void CPendingSqlFile::RemoveAppended(const zave::core::PendingAppendPlace& place)
{
    zave::core::RemoveAppendedPendingRecords(m_path, place);
}

std::string CPendingSqlFile::ReadBytes() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in.is_open())
        return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), "cannot read " + m_path.string());
    return bytes;
}

PendingReading CPendingSqlFile::Read() const
{
    return ReadPendingRecords(ReadBytes());
}

std::vector<std::string> CPendingSqlFile::ReadAll(bool* complete) const
{
    PendingReading reading = Read();
    if (complete)
        *complete = reading.damaged.empty();
    return std::move(reading.records);
}

fs::path CPendingSqlFile::KeepCopyBeside() const
{
    const std::string bytes = ReadBytes();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // A file damaged again within the same second keeps the earlier copy too.
    const std::string base = m_path.string() + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const fs::path copy = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (zave::paths::WriteFileIfAbsent(copy, bytes, fs::perms::owner_read | fs::perms::owner_write))
            return copy;
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free name beside " + m_path.string());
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
