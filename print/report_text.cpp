// Reading the findings file into the report's sections, and the page plan of the report groups.

#include "zave/print/report_text.h"

#include "zave/codepage.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zave::print {

namespace {

using K = LaudoSectionKind;
using G = ReportGroup;

// Storage order; the read position picks the key, prefix and title texts of the string table.
constexpr LaudoSectionInfo kSections[kLaudoSectionCount] = {
    {"Motivos", "Motivo", K::Counted, G::History, 0},
    {"Medicamentos", "Medicamentos", K::Counted, G::History, 1},
    {"Historico", "Historico", K::Counted, G::History, 2},
    {"Factores", "Factores", K::Counted, G::History, 3},
    {"SintomasAntesTest", "SintomasAntesTest", K::Counted, G::History, 4},
    {"Devido", "Devido", K::Counted, G::Closing, 5},
    {"ComportamientoPA", "ComportamientoPA", K::Counted, G::BloodPressure, 6},
    {"Variacion_PA", "", K::ThreeSentences, G::BloodPressure, 18},
    {"SintomasDuranteTest", "SintomasDuranteTest", K::Counted, G::Analysis, 7},
    {"AnalisisECGAntes", "AnalisisECGAntes", K::Counted, G::EcgAnalysis, 8},
    {"AnalisisECGDespues", "AnalisisECGDespues", K::Counted, G::EcgAnalysis, 9},
    {"Comportamiento_FC", "", K::ThreeSentences, G::EcgAnalysis, 14},
    {"Arritmias", "Arritmias", K::Counted, G::Analysis, 10},
    {"Disturbios", "Disturbios", K::Counted, G::Analysis, 11},
    {"Analisis_ST", "", K::OneSentence, G::Analysis, 15},
    {"Analisis_T", "", K::OneSentence, G::Analysis, 16},
    {"Capacidad_Fisica", "", K::OneSentence, G::Analysis, 17},
    {"Conclusion", "Conclusion", K::Counted, G::Closing, 12},
    {"Comentarios", "Comentarios", K::Counted, G::History, 13},
};

// Lowercases byte by byte, passing each byte through unsigned char so bytes above 127 never reach
// tolower as negative values. Keys and the section header line are compared through it, so
// "N_Motivos" and "n_motivos" name the same entry.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only blanks and tabs are stripped at the front. At the back a carriage return is stripped too,
// so a CRLF line trims cleanly. Other whitespace stays.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The report editor writes its findings in Windows-1252; a file that is valid UTF-8 is taken
// as it stands.
std::string AsUtf8(std::string_view bytes)
{
    // The decoded text is thrown away; only the decoder's error flag decides. Plain ASCII is valid
    // UTF-8 and comes back unchanged. A lone byte above 127 with no continuation bytes after it
    // fails, and the whole text is then converted from Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return std::string(bytes);
    return zave::Cp1252ToUtf8(bytes);
}

// Characters, not bytes, of UTF-8 text.
int Characters(const std::string& s)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "ação" is 6
    // bytes but 4 characters.
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// Returns storage indices into kSections, in print order. They match the groups kSections gives,
// except that History prints SintomasAntesTest (4) before Factores (3) and ends with Comentarios
// (18).
std::vector<int> GroupSections(ReportGroup group)
{
    switch (group) {
    case G::History: return {0, 1, 2, 4, 3, 18};
    case G::EcgAnalysis: return {9, 10, 11};
    case G::Analysis: return {8, 12, 13, 14, 15, 16};
    case G::BloodPressure: return {6, 7};
    case G::Closing: return {5, 17};
    }
    // Reached only for a value outside the listed groups, which then has no sections.
    return {};
}

FindingsEntries::FindingsEntries(std::string_view fileText)
{
    // Text editors of other systems begin the file with the UTF-8 byte-order mark. Such a file is
    // UTF-8 line by line: a program may have written lines into it in Windows-1252.
    const bool marked = fileText.starts_with("\xEF\xBB\xBF");
    if (marked)
        fileText.remove_prefix(3);
    // An unmarked file is judged as a whole: valid UTF-8, or Windows-1252 throughout. A marked
    // file is converted line by line further down.
    const std::string text = marked ? std::string(fileText) : AsUtf8(fileText);
    std::string_view rest = text;
    bool inLaudo = false;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is still read, because substr with npos takes the rest of
        // the text.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string lineText;
        if (marked) {
            lineText = AsUtf8(line);
            line = lineText;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = Trim(line);
        // Any bracketed line ends the current section. Only a trimmed "[laudo]", in any case,
        // turns reading on again; "[laudo] ;x" does not.
        if (!trimmed.empty() && trimmed.front() == '[') {
            inLaudo = Lower(trimmed) == "[laudo]";
            continue;
        }
        // The value is everything after the first '=', untrimmed, including later '=' signs. The
        // key comes from the text before it. For example, " Motivo0 = a=b" gives key "motivo0" and
        // value " a=b".
        const size_t equals = line.find('=');
        if (!inLaudo || equals == std::string_view::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        // The first entry of a key holds, as an INI reader takes it.
        if (!key.empty())
            m_Values.emplace(key, std::string(line.substr(equals + 1)));
    }
}

std::optional<std::string> FindingsEntries::Value(std::string_view key) const
{
    const auto it = m_Values.find(Lower(key));
    if (it == m_Values.end())
        return std::nullopt;
    return it->second;
}

// Unlike the constructor's emplace, this overwrites. Values set after reading, such as the
// composed sentences, replace the file's entries of the same key.
void FindingsEntries::Set(std::string_view key, std::string value)
{
    m_Values[Lower(key)] = std::move(value);
}

std::optional<int> FindingsEntries::Count(std::string_view key) const
{
    const std::optional<std::string> value = Value(key);
    if (!value)
        return std::nullopt;
    // Accepts 1 to 9 plain digits after trimming, which keeps stoi inside int. A sign, a letter or
    // a tenth digit makes the count missing. For example, "3" gives 3, while "-1", "3a" and
    // "9999999999" give none. Large values are capped at kMaxLaudoPhrases.
    const std::string_view digits = Trim(*value);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::min(std::stoi(std::string(digits)), kMaxLaudoPhrases);
}

TLaudoText ReadLaudoText(const FindingsEntries& entries, const std::array<std::string, kLaudoSectionCount>& titles)
{
    TLaudoText text;
    for (int s = 0; s < kLaudoSectionCount; ++s) {
        const LaudoSectionInfo& info = kSections[s];
        TLaudoSection& section = text.sections[static_cast<size_t>(s)];
        // Titles are picked by readPosition, not by storage index. For example, Variacion_PA,
        // stored seventh, takes titles[18].
        section.title = titles[static_cast<size_t>(info.readPosition)];
        switch (info.kind) {
        case K::Counted: {
            // A missing or malformed count gives no lines. With n_Motivos=2, the entries Motivo0
            // and Motivo1 are read. A phrase entry that is absent becomes an empty line but still
            // counts in lineCount.
            const int count = entries.Count(std::string("n_") + info.key).value_or(0);
            section.lines.resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                section.lines[static_cast<size_t>(i)] =
                    entries.Value(info.phrasePrefix + std::to_string(i)).value_or(std::string());
            section.lineCount = count;
            break;
        }
        case K::ThreeSentences:
            section.lines.resize(3);
            // For example, Variacion_PA reads Variacion_PA0 to Variacion_PA2. It always has three
            // lines, even when all three are empty.
            for (int i = 0; i < 3; ++i)
                section.lines[static_cast<size_t>(i)] =
                    entries.Value(info.key + std::to_string(i)).value_or(std::string());
            section.lineCount = 3;
            break;
        case K::OneSentence:
            section.lines = {entries.Value(info.key).value_or(std::string())};
            section.lineCount = 1;
            break;
        }
        // A section is drawn only when at least one of its lines has text.
        section.flag = std::any_of(section.lines.begin(), section.lines.end(),
                                   [](const std::string& l) { return !l.empty(); });
    }
    return text;
}

std::optional<std::string> ReadFindingsFileText(const std::filesystem::path& path, std::string* error)
{
    std::error_code code;
    // A file that plainly does not exist gives an empty report text, not an error. If the
    // existence check itself fails, reading is still tried.
    if (!std::filesystem::exists(path, code) && !code)
        return std::string();
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, code))
        in.open(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A directory, an unopenable file or a hard read error fails. A normal read to the end sets
    // only eof and fail, so it succeeds.
    if (!in.is_open() || in.bad()) {
        if (error)
            *error = "The findings file " + path.string() + " cannot be read.";
        return std::nullopt;
    }
    return bytes;
}

std::array<int, kReportGroupCount> EstimateGroupHeights(const TLaudoText& text)
{
    std::array<int, kReportGroupCount> lines{};
    for (int s = 0; s < kLaudoSectionCount; ++s) {
        const TLaudoSection& section = text.sections[static_cast<size_t>(s)];
        if (!section.flag)
            continue;
        const LaudoSectionInfo& info = kSections[s];
        int estimate = 0;
        if (info.kind == K::Counted) {
            std::string joined = " ";
            for (const std::string& line : section.lines)
                joined += line;
            // Text lines are estimated at 80 characters for Devido (index 5) and 45 for other
            // sections, plus one. The joined text starts with one blank. For example, phrases of
            // 30 and 40 characters give 71 / 45 + 1 = 2 lines.
            estimate = Characters(joined) / (s == 5 ? 80 : 45) + 1;
        } else {
            // Among the sentence sections, only Variacion_PA (index 7) counts 3 lines; every other
            // one counts 1.
            estimate = info.kind == K::ThreeSentences && s == 7 ? 3 : 1;
        }
        lines[static_cast<size_t>(info.group)] += estimate;
    }
    std::array<int, kReportGroupCount> heights{};
    for (size_t g = 0; g < heights.size(); ++g)
        if (lines[g] > 0)
            heights[g] = (g == static_cast<size_t>(G::Closing) ? 3000 : 1000) + 600 * lines[g];
    return heights;
}

std::array<int, kReportGroupCount> AssignReportGroupPages(int firstPageHeaders,
                                                          const std::array<int, kReportGroupCount>& heights)
{
    std::array<int, kReportGroupCount> pages{};
    // The history group shares page 1 with the headers when it fits; the others start on page 2.
    const bool historyFirst = static_cast<long long>(firstPageHeaders) + heights[0] <= kReportPageLimit;
    // If History does not fit beside the headers, it opens page 2, and its height is already
    // counted there.
    pages[0] = historyFirst ? 1 : 2;
    int page = 2;
    long long used = historyFirst ? 0 : heights[0];
    for (size_t g = 1; g < pages.size(); ++g) {
        // A group moves on only when it has height, its page already holds something, and the sum
        // would pass the limit. So a group taller than the limit still takes one page alone. A
        // zero-height group takes the current page number. Sums are long long so large heights
        // cannot overflow.
        if (heights[g] > 0 && used > 0 && used + heights[g] > kReportPageLimit) {
            ++page;
            used = 0;
        }
        pages[g] = page;
        used += heights[g];
    }
    return pages;
}

std::vector<std::string> CutIntoPieces(const std::string& phrase, int length)
{
    // The phrase's characters, each as its UTF-8 bytes.
    std::vector<std::string> characters;
    for (size_t i = 0; i < phrase.size();) {
        size_t next = i + 1;
        // Continuation bytes are kept with their lead byte, so a piece never splits a character.
        while (next < phrase.size() && (phrase[next] & 0xC0) == 0x80)
            ++next;
        characters.push_back(phrase.substr(i, next - i));
        i = next;
    }
    const auto join = [&characters](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to; ++i)
            text += characters[i];
        return text;
    };
    // A length of zero or less is treated as 1.
    const size_t width = static_cast<size_t>(std::max(length, 1));
    std::vector<std::string> pieces;
    size_t start = 0;
    while (characters.size() - start > width) {
        // A piece ends at the last blank that lets it fit, so no word is split; only a word
        // longer than a whole piece is cut.
        size_t cut = start + width;
        if (characters[cut] != " ") {
            size_t blank = cut;
            while (blank > start && characters[blank - 1] != " ")
                --blank;
            // blank is the index just after a space, so the piece ends before that space. With "ab
            // cd ef" and length 4, the pieces are "ab", "cd" and "ef". If no blank is found after
            // start, the cut stays at start + width.
            if (blank > start)
                cut = blank - 1;
        }
        pieces.push_back(join(start, cut));
        start = cut;
        // Blanks at a break are skipped, so no piece begins with one.
        while (start < characters.size() && characters[start] == " ")
            ++start;
    }
    // An empty phrase gives one empty piece. A last piece of exactly length characters is followed
    // by an extra empty piece; "abcd" with length 4 gives "abcd" and "".
    pieces.push_back(join(start, characters.size()));
    // A last piece that fills its line is followed by an empty one, as a full line always was.
    if (characters.size() - start == width)
        pieces.emplace_back();
    return pieces;
}

}  // namespace zave::print
