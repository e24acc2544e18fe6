#pragma once
// The ramp files: "ProtoloRampa", the two ramp tables a ramp test picks its row from (men's
// first, then women's), and "ProtoloRampaDefault", the same layout holding the tables the ramp
// editor restores. Both lie in the folder of the setting ErgoProtocolRampaPath.
//
// Layout, little-endian: the men's row count and the women's row count (16-bit each), then
// the men's rows and the women's rows, 34 bytes each: carried value (16), ramp length D (32),
// control interval (16), steps (16), minimum age (16), maximum age (16), start speed (32), end
// speed (32), start grade (32), end grade (32), reached VO2 (32). Nothing else: the file is
// 4 + 34 x (rows) bytes long.
//
// Of a table of N rows, rows 1 to N-1 are the rows in use; row N is read, held and written back
// but never chosen nor edited.

#include "zave/exercise/ramp_row.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zave::exercise {

inline constexpr std::string_view kRampFileName = "ProtoloRampa";
inline constexpr std::string_view kRampDefaultsFileName = "ProtoloRampaDefault";

inline constexpr std::size_t kRampRowBytes = 34;
// The fewest rows a table may have: one row in use and the row after it.
inline constexpr int kMinRampRows = 2;
// The most a 16-bit count can say.
inline constexpr int kMaxRampRows = 32767;

// The rows of one sex, in file order.
struct RampTable {
    std::vector<rampa> rows;

    int GetCount() const { return static_cast<int>(rows.size()); }
    // Rows 1 to N-1.
    int GetRowsInUse() const { return rows.empty() ? 0 : GetCount() - 1; }
};

// A ramp file that could not be read or written. what() is the text to show the user.
class RampFileError : public std::runtime_error {
public:
    enum class Cause {
        cannotOpen,   // missing or unreadable: "Unable to open signal file"
        damaged,      // counts, length or a row in use that no ramp can be built from
        cannotWrite,  // tables that would make such a file, or a failed write
    };

    RampFileError(Cause cause, std::filesystem::path file, const std::string& message)
        : std::runtime_error(message), cause_(cause), file_(std::move(file))
    {
    }

    Cause GetCause() const { return cause_; }
    const std::filesystem::path& File() const { return file_; }

private:
    Cause cause_;
    std::filesystem::path file_;
};

// The text shown when a ramp file cannot be opened.
inline constexpr const char* kRampFileCannotOpenText = "Unable to open signal file";

// The folder text of ErgoProtocolRampaPath followed directly by the file name (the folder ends
// with its separator), mapped to this machine; read again at every call. Without the setting
// it is the bare file name.
std::filesystem::path GetRampFilePath(std::string_view fileName);

// Why no ramp can be built from a row in use (ramp length D of at least 1 and at most what 10 x
// D seconds can hold, at least one step, a control interval of at least 1 s); empty when it is
// sound.
std::string CheckRampRow(const rampa& row);

// Why the two tables cannot make a ramp file (row counts, rows in use); empty when they can.
std::string CheckRampTables(const RampTable& men, const RampTable& women);

// The two tables from the file's bytes; each row's mean age is set, the other derived fields
// are 0. Throws RampFileError (damaged, naming `file`) for a wrong length, counts below two or
// a row in use no ramp can be built from.
void ParseRampTables(std::string_view bytes, RampTable& men, RampTable& women,
                     const std::filesystem::path& file = {});

// The file's bytes. Throws RampFileError (cannotWrite) for tables that ParseRampTables would
// refuse.
std::string StoreRampTables(const RampTable& men, const RampTable& women);

// Reads both tables. On any failure the tables keep what they held.
void ReadRampFile(const std::filesystem::path& file, RampTable& men, RampTable& women);

// Writes both tables, replacing the file as a whole: a failed write leaves the old file intact.
void WriteRampFile(const std::filesystem::path& file, const RampTable& men, const RampTable& women);

}  // namespace zave::exercise
