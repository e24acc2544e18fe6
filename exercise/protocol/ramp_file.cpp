/*
 * Loads and saves the ramp file. The file holds two row counts as little-endian 16-bit values,
 * then every men's row and then every women's row, each in the fixed field order of ReadRow and
 * WriteRow. ReadRampFile caps the size, reads the whole file and passes it to ParseRampTables.
 * ParseRampTables checks the counts and the length against the bytes before decoding, then
 * validates both tables with CheckRampTables before replacing the caller's tables. StoreRampTables
 * runs the same checks before encoding, so tables that fail them are never written.
 */
#include "zave/exercise/ramp_file.h"

#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zave::exercise {

namespace {

constexpr ULONG kRampPathBuffer = 260;
constexpr std::size_t kCountBytes = 4;
// Both tables at kMaxRampRows rows each; a larger file can't be a valid ramp file, so it is
// rejected before anything is allocated.
constexpr std::uintmax_t kLargestFile = kCountBytes + kRampRowBytes * 2 * kMaxRampRows;

// Decodes little-endian values from the front of the bytes, moving forward with each read. It
// checks no bounds, so the caller must first make sure the bytes are long enough; ParseRampTables
// does this.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // The 16 bits are reinterpreted as signed, so the bytes FF FF read as -1.
    std::int16_t Short() { return static_cast<std::int16_t>(Unsigned(2)); }
    std::int32_t Int() { return static_cast<std::int32_t>(Unsigned(4)); }

private:
    std::uint32_t Unsigned(int size)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            // Byte i fills bits 8i to 8i+7, so the bytes 34 12 read as 0x1234.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        }
        at_ += static_cast<std::size_t>(size);
        return value;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

void PutShort(std::string& out, int value)
{
    // Only the low 16 bits are kept, so -1 is written as FF FF and 70000 is written as 0x1170.
    const auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8));
}

void PutInt(std::string& out, int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
}

// The field order here and in WriteRow is the file's layout, and the two must match. meanAge is
// derived, for example ages 20 and 39 give 29. stepDuration, speedRate and gradeRate stay 0.
rampa ReadRow(Reader& in)
{
    rampa row;
    row.carried = in.Short();
    row.length = in.Int();
    row.interval = in.Short();
    row.steps = in.Short();
    row.minAge = in.Short();
    row.maxAge = in.Short();
    row.startSpeed = in.Int();
    row.endSpeed = in.Int();
    row.startGrade = in.Int();
    row.endGrade = in.Int();
    row.reachedVo2 = in.Int();
    row.meanAge = static_cast<short>((row.minAge + row.maxAge) / 2);
    return row;
}

void WriteRow(std::string& out, const rampa& row)
{
    PutShort(out, row.carried);
    PutInt(out, row.length);
    PutShort(out, row.interval);
    PutShort(out, row.steps);
    PutShort(out, row.minAge);
    PutShort(out, row.maxAge);
    PutInt(out, row.startSpeed);
    PutInt(out, row.endSpeed);
    PutInt(out, row.startGrade);
    PutInt(out, row.endGrade);
    PutInt(out, row.reachedVo2);
}

// Returns the first problem as text, or an empty string when there is none. Row numbers in the
// message are 1-based. Only the rows in use are checked row by row.
std::string CheckTable(const RampTable& table, const char* name)
{
    const int count = table.GetCount();
    if (count < kMinRampRows || count > kMaxRampRows) {
        return std::string("the ") + name + " table has " + std::to_string(count) + " rows (it needs 2 to " +
               std::to_string(kMaxRampRows) + ")";
    }
    for (int i = 0; i < table.GetRowsInUse(); ++i) {
        if (std::string why = CheckRampRow(table.rows[static_cast<std::size_t>(i)]); !why.empty()) {
            return std::string("row ") + std::to_string(i + 1) + " of the " + name + " table " + why;
        }
    }
    return {};
}

[[noreturn]] void Damaged(const std::filesystem::path& file, const std::string& why)
{
    throw RampFileError(RampFileError::Cause::damaged, file,
                        "The ramp file '" + file.string() + "' is damaged: " + why + ".");
}

}  // namespace

// The folder is joined to the name as text, not as a path, so the stored folder needs its own
// trailing separator. Without the key or the value, the bare file name is mapped.
std::filesystem::path GetRampFilePath(std::string_view fileName)
{
    std::string folder;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS) {
        char buffer[kRampPathBuffer];
        ULONG size = sizeof buffer;
        if (key.QueryStringValue("ErgoProtocolRampaPath", buffer, &size) == ERROR_SUCCESS) {
            folder = buffer;
        }
    }
    return zave::paths::MapWindowsPath(folder + std::string(fileName));
}

std::string CheckRampRow(const rampa& row)
{
    // The upper bound keeps 10 x length, the ramp's duration in seconds, within an int.
    if (row.length < 1 || row.length > INT_MAX / 10) {
        return "has a ramp length of " + std::to_string(row.length) + " tens of seconds";
    }
    if (row.steps < 1) {
        return "has " + std::to_string(row.steps) + " steps";
    }
    if (row.interval < 1) {
        return "has a control interval of " + std::to_string(row.interval) + " s";
    }
    return {};
}

std::string CheckRampTables(const RampTable& men, const RampTable& women)
{
    if (std::string why = CheckTable(men, "men's"); !why.empty()) {
        return why;
    }
    return CheckTable(women, "women's");
}

void ParseRampTables(std::string_view bytes, RampTable& men, RampTable& women, const std::filesystem::path& file)
{
    if (bytes.size() < kCountBytes) {
        Damaged(file, "it ends before its row counts");
    }
    Reader in(bytes);
    const int menCount = in.Short();
    const int womenCount = in.Short();
    // The counts are signed shorts, so a negative count read from the file is rejected here too.
    if (menCount < kMinRampRows || womenCount < kMinRampRows) {
        Damaged(file, "it announces " + std::to_string(menCount) + " men's and " + std::to_string(womenCount) +
                          " women's rows (each table needs at least 2)");
    }
    // Both counts are at least kMinRampRows here, so the sum in size_t can't wrap.
    const std::size_t rows = static_cast<std::size_t>(menCount) + static_cast<std::size_t>(womenCount);
    const std::size_t expected = kCountBytes + kRampRowBytes * rows;
    if (bytes.size() < expected) {
        // For example, counts of 2 and 2 with three whole rows of bytes report "it holds 3 of its
        // 4 rows".
        Damaged(file, "it holds " + std::to_string((bytes.size() - kCountBytes) / kRampRowBytes) + " of its " +
                          std::to_string(rows) + " rows");
    }
    if (bytes.size() > expected) {
        Damaged(file, std::to_string(bytes.size() - expected) + " bytes follow its last row");
    }
    // The tables are built locally, so the caller's tables stay unchanged when the rows fail
    // CheckRampTables.
    RampTable readMen;
    RampTable readWomen;
    for (int i = 0; i < menCount; ++i) {
        readMen.rows.push_back(ReadRow(in));
    }
    for (int i = 0; i < womenCount; ++i) {
        readWomen.rows.push_back(ReadRow(in));
    }
    if (std::string why = CheckRampTables(readMen, readWomen); !why.empty()) {
        Damaged(file, why);
    }
    men = std::move(readMen);
    women = std::move(readWomen);
}

// Throws with an empty path, since no file is known here; WriteRampFile rethrows with the file's
// path.
std::string StoreRampTables(const RampTable& men, const RampTable& women)
{
    if (std::string why = CheckRampTables(men, women); !why.empty()) {
        throw RampFileError(RampFileError::Cause::cannotWrite, {}, "The ramp tables cannot be stored: " + why + ".");
    }
    std::string bytes;
    bytes.reserve(kCountBytes + kRampRowBytes * (men.rows.size() + women.rows.size()));
    PutShort(bytes, men.GetCount());
    PutShort(bytes, women.GetCount());
    for (const rampa& row : men.rows) {
        WriteRow(bytes, row);
    }
    for (const rampa& row : women.rows) {
        WriteRow(bytes, row);
    }
    return bytes;
}

void ReadRampFile(const std::filesystem::path& file, RampTable& men, RampTable& women)
{
    std::error_code error;
    // A failure to get the size and a failure to open are both reported as cannotOpen.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        throw RampFileError(RampFileError::Cause::cannotOpen, file, kRampFileCannotOpenText);
    }
    if (size > kLargestFile) {
        Damaged(file, "it is " + std::to_string(size) + " bytes long, more than any two tables take");
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // After a full read, peek must find the end of the file. A short read, or a file that grew
    // since file_size was taken, is reported as unreadable.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) {
        throw RampFileError(RampFileError::Cause::cannotOpen, file, kRampFileCannotOpenText);
    }
    ParseRampTables(bytes, men, women, file);
}

void WriteRampFile(const std::filesystem::path& file, const RampTable& men, const RampTable& women)
{
    std::string bytes;
    try {
        bytes = StoreRampTables(men, women);
    } catch (const RampFileError& refused) {
        throw RampFileError(RampFileError::Cause::cannotWrite, file, refused.what());
    }
    try {
        zave::paths::WriteFileAtomically(file, bytes);
    } catch (const std::system_error& failure) {
        throw RampFileError(RampFileError::Cause::cannotWrite, file,
                            "The ramp file '" + file.string() + "' cannot be written: " + failure.what());
    }
}

}  // namespace zave::exercise
