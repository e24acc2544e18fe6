/*
 * Holds an INI-style profile as a list of raw byte lines, looks values up by section and key with
 * ASCII case folded, edits lines in place and writes the whole list back. Load checks the file on
 * disk and passes its bytes to LoadBytes, which sets the mark flag and the lines that every later
 * lookup and write relies on. Find and the counters walk lines_ through FindSection and FindKey,
 * while WriteString encodes a value the way Find decodes it. Bytes and UpdateFile join the lines
 * with CRLF behind the optional UTF-8 mark.
 */
#include "zave/lodamir/profile_file.h"

#include "zave/lodamir/number_text.h"

#include <zave/codepage.h>
#include <zave/paths.h>

#include <QByteArrayView>
#include <QStringDecoder>

#include <fstream>
#include <iterator>
#include <system_error>

namespace zave::report {

namespace {

bool IsBlankChar(char c)
{
    // Only spaces and tabs count as blanks, so a stray CR or other whitespace stays part of the
    // text.
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c)
{
    // Folds ASCII letters only, so bytes of Windows-1252 or UTF-8 letters must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// The name of a section line ("[Laudo]"), or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    // Any trimmed line opening with '[' is a header, whatever follows it.
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // Without a closing bracket the rest of the line is the name, so "[Laudo" still names section
    // Laudo.
    if (const auto close = line.find(']'); close != std::string_view::npos)
        line = line.substr(0, close);
    return Trim(line);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsUtf8(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoded text is thrown away; only the decoder's error state is used.
    [[maybe_unused]] const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
}

// A value's bytes as a line of the file holds them (UTF-8 or Windows-1252), its line breaks made
// blanks.
std::string Encode(const QString& value, bool utf8)
{
    std::string bytes = utf8 ? value.toStdString() : Utf8ToCp1252(value.toStdString());
    for (char& c : bytes) {
        // A break left in would split the value into further lines when the file is read again.
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return bytes;
}

// The value of a key's line as a reader gets it: without surrounding blanks or one pair of
// quotation marks, cut after kMaxValueLength characters (16-bit units of the text handed out,
// never half of a pair).
QString ValueOf(std::string_view line, bool utf8)
{
    // For a line without '=', npos + 1 wraps to 0 and the whole line becomes the value.
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    // One matching pair is stripped, so "'abc'" gives abc, while a lone quote of size 1 is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (!utf8)
        return QString::fromStdString(Cp1252ToUtf8(value.substr(0, CProfileFile::kMaxValueLength)));
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (text.size() > qsizetype(CProfileFile::kMaxValueLength)) {
        text.truncate(qsizetype(CProfileFile::kMaxValueLength));
        // When the last kept unit is a high surrogate it goes too, leaving kMaxValueLength - 1
        // units.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

}  // namespace

CProfileFile::CProfileFile(std::filesystem::path file) : file_(std::move(file)) {}

bool CProfileFile::Load(QString* error)
{
    lines_.clear();
    loaded_.clear();
    exists_ = false;
    mark_ = false;
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);
    // A missing path counts as success with no lines and exists_ false, as does a failing status
    // query.
    if (ec || status.type() == std::filesystem::file_type::not_found)
        return true;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString name = QString::fromStdString(file_.string());
    if (status.type() != std::filesystem::file_type::regular)
        return fail(QStringLiteral("Cannot open file %1").arg(name));
    const auto size = std::filesystem::file_size(file_, ec);
    if (ec)
        return fail(QStringLiteral("Cannot open file %1").arg(name));
    if (size > kMaxFileSize)
        return fail(QStringLiteral("The file %1 is too large to be read").arg(name));
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return fail(QStringLiteral("Cannot open file %1").arg(name));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only a stream failure is treated as an error here, because reaching end of file also sets
    // failbit.
    if (in.bad())
        return fail(QStringLiteral("Cannot read file %1").arg(name));
    return LoadBytes(bytes);
}

bool CProfileFile::LoadBytes(std::string_view bytes)
{
    lines_.clear();
    loaded_.clear();
    exists_ = false;
    mark_ = false;
    // An oversized buffer fails without error text and leaves the object empty and not existing.
    if (bytes.size() > kMaxFileSize)
        return false;
    exists_ = true;
    // The mark is kept apart and written back; each line keeps its bytes, whatever they are.
    mark_ = bytes.starts_with(kUtf8Mark);
    if (mark_)
        bytes.remove_prefix(kUtf8Mark.size());
    std::size_t start = 0;
    // Splitting "a\r\nb\n" gives "a" and "b": a final break adds no empty line, but "a\n\nb" keeps
    // the empty middle line.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line(bytes.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
    // Keeps a copy of the lines as read, apart from later edits.
    loaded_ = lines_;
    return true;
}

std::optional<CProfileFile::Range> CProfileFile::FindSection(std::string_view section) const
{
    // Only the first matching header is found, so keys under a repeated section are never seen.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i]);
        if (!name || !SameName(*name, section))
            continue;
        std::size_t end = i + 1;
        // A section runs up to the next header line or to the end of the file.
        while (end < lines_.size() && !SectionName(lines_[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> CProfileFile::FindKey(const Range& range, std::string_view key) const
{
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const std::string_view line = lines_[i];
        const auto equals = line.find('=');
        // The text before the first '=' is trimmed and compared, and the first matching line wins.
        if (equals != std::string_view::npos && SameName(Trim(line.substr(0, equals)), key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> CProfileFile::Find(std::string_view section, std::string_view key) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    const auto index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    // A file with the mark may still hold lines a program wrote into it in Windows-1252.
    const std::string_view line = lines_[*index];
    return ValueOf(line, mark_ && IsUtf8(line));
}

QString CProfileFile::ReadBack(const QString& value) const
{
    // Gives value as Find would return it once WriteString had stored it, encoded by this file's
    // mark.
    return ValueOf("=" + Encode(value, mark_), mark_);
}

QString CProfileFile::ReadString(std::string_view section, std::string_view key, const QString& fallback) const
{
    return Find(section, key).value_or(fallback);
}

int CProfileFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const
{
    const auto value = Find(section, key);
    return value ? StrToIntDef(*value, fallback) : fallback;
}

bool CProfileFile::HasSection(std::string_view section) const
{
    return FindSection(section).has_value();
}

int CProfileFile::KeyCount(std::string_view section) const
{
    const auto range = FindSection(section);
    if (!range)
        return 0;
    int count = 0;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        // Counts every line holding '=' in the section, whatever its key.
        if (lines_[i].find('=') != std::string::npos)
            ++count;
    }
    return count;
}

int CProfileFile::ContentLineCount() const
{
    int count = 0;
    for (const std::string& line : lines_) {
        // Headers count too; only empty or blank-only lines are skipped.
        if (!Trim(line).empty())
            ++count;
    }
    return count;
}

void CProfileFile::WriteString(std::string_view section, std::string_view key, const QString& value)
{
    // The key is written as the caller spells it, replacing the stored spelling of a matched line.
    std::string line = std::string(key) + "=" + Encode(value, mark_);
    const auto range = FindSection(section);
    if (!range) {
        // A new section goes at the end of the file, with no blank line before it.
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::move(line));
        return;
    }
    if (const auto index = FindKey(*range, key)) {
        lines_[*index] = std::move(line);
        return;
    }
    // After the section's last line that is not blank, so blank lines keep separating sections.
    std::size_t at = range->end;
    // Example: header at 4, then "a=1" at 5 and blank at 6, with end 7; at steps back to 6, so the
    // key lands before the blank.
    while (at > range->header + 1 && Trim(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string CProfileFile::Bytes() const
{
    std::string bytes = mark_ ? std::string(kUtf8Mark) : std::string();
    for (const std::string& line : lines_) {
        bytes += line;
        // Each line, the last included, ends in CRLF, whatever breaks the file was read with.
        bytes += "\r\n";
    }
    return bytes;
}

void CProfileFile::UpdateFile() const
{
    try {
        if (file_.has_parent_path())
            std::filesystem::create_directories(file_.parent_path());
        paths::WriteFileAtomically(file_, Bytes());
    } catch (const std::exception&) {
        throw ReportError(QStringLiteral("Unable to write to %1").arg(QString::fromStdString(file_.string())));
    }
}

}  // namespace zave::report
