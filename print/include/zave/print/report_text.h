#pragma once
// The physician's findings report as the report pages print it: the nineteen text sections read
// from the study's findings file, the estimated height of the five groups they print in and the
// page each group goes on. Plain data and functions: no drawing here.
//
// The findings file is an INI file written by the report editor: a section "[Laudo]" and one
// entry a line, "key=value". A counted section has the entry "n_" + key with the number of its
// phrases and the phrases prefix + 0, prefix + 1, ...; a three-sentence section the entries
// key + 0 to key + 2; a one-sentence section the entry key.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::print {

inline constexpr int kLaudoSectionCount = 19;
inline constexpr int kReportGroupCount = 5;
// The most phrases a counted section takes: as many lines as the report editor writes.
inline constexpr int kMaxLaudoPhrases = 32767;
// The height of the body of a report page, in printing units.
inline constexpr int kReportPageLimit = 22000;

enum class LaudoSectionKind { Counted, ThreeSentences, OneSentence };

// The five groups in print order.
enum class ReportGroup { History, EcgAnalysis, Analysis, BloodPressure, Closing };

struct TLaudoSection {
    std::vector<std::string> lines;  // the phrases in file order (UTF-8)
    int lineCount = 0;
    bool flag = false;  // at least one phrase is not empty: only flagged sections print
    std::string title;
};

struct TLaudoText {
    std::array<TLaudoSection, kLaudoSectionCount> sections;
};

// What the file names and how a section of the storage order is read.
struct LaudoSectionInfo {
    const char* key;
    const char* phrasePrefix;  // counted sections
    LaudoSectionKind kind;
    ReportGroup group;
    int readPosition;  // its position in the string table's key, prefix and title lists
};

// The sections of a group in print order.
std::vector<int> GroupSections(ReportGroup group);

// The "[Laudo]" section of an INI text: keys compared without case, at line start; the value
// runs to the end of the line (CR LF or LF). Text that is not UTF-8 is read as Windows-1252. A
// UTF-8 byte-order mark that begins the text is read past, and the text after it line by line:
// a line that is not UTF-8 as Windows-1252, as the report editor reads it.
class FindingsEntries {
public:
    explicit FindingsEntries(std::string_view fileText);
    std::optional<std::string> Value(std::string_view key) const;
    // The entry as a count 0 to kMaxLaudoPhrases; nothing when it is absent or not a number.
    std::optional<int> Count(std::string_view key) const;
    // The entry of `key` becomes `value` (UTF-8), as if the file held it.
    void Set(std::string_view key, std::string value);

private:
    std::map<std::string, std::string> m_Values;  // lower-case key -> value
};

// The sections of the entries; `titles` by read position. A counted section takes as many
// phrases as its count says, an absent phrase reading as empty.
TLaudoText ReadLaudoText(const FindingsEntries& entries, const std::array<std::string, kLaudoSectionCount>& titles);

// Reading the file: a missing file reads as an empty report; nothing when the file is there but
// cannot be read, with the reason in `error`.
std::optional<std::string> ReadFindingsFileText(const std::filesystem::path& path, std::string* error);

// Estimated height of each group in print order (0 for a group with nothing flagged).
std::array<int, kReportGroupCount> EstimateGroupHeights(const TLaudoText& text);

// The page (1 to 6) of each group given the height of page 1's headers; the report's page count
// is the closing group's page. A group taller than a page gets a page of its own.
std::array<int, kReportGroupCount> AssignReportGroupPages(int firstPageHeaders,
                                                          const std::array<int, kReportGroupCount>& heights);

// A phrase cut into lines of at most `length` characters (UTF-8 aware), each ending at a blank
// so that no word is split; the blanks at a cut are dropped, and only a word longer than a whole
// line is cut inside. A last line of exactly `length` characters is followed by an empty one.
std::vector<std::string> CutIntoPieces(const std::string& phrase, int length);

}  // namespace zave::print
