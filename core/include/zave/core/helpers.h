#pragma once
// Shared helper functions: texts from the string table, the time texts of the bars, views and
// printouts, the strip's distance-to-time conversion, the unit conversions and the pending-SQL
// file. None of them keeps state between calls.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The text of string `id` of the resource library (before one is loaded, of the program's own
// table), used as a printf format with the arguments that follow. The template is cut to its
// first 199 characters; the result is returned whole, however long. Numbers are formatted in
// the C locale whatever the user's language ("1.5", never "1,5"). An id the library lacks gives
// an empty text. A '%' in the template that is not a complete conversion is shown as it is.
// The arguments must be what the template asks for, as with printf; pass texts as const char*.
std::string FormatResourceString(unsigned int id, ...);

// printf into a text in the C locale, for the program's own formats; the result is returned
// whole, however long.
std::string FormatCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A person's "family, first" (as the person editors and the study rows give it) for a sentence:
// "family, first", or the one of them there is, with no comma left over; empty for neither.
std::string PersonNamed(const std::string& familyFirst);

// "Jan" ... "Dec" (strings 2303 to 2314) for months 1 to 12; any other number gives "".
std::string GetMonthName(unsigned int month);

// "h:mm:ss:mmm"; the hours are not wrapped at 24.
std::string FormatElapsedTime(std::uint32_t milliseconds);
// "mm:ss" of the minutes within the hour and the seconds; hours and milliseconds are dropped.
std::string FormatMinutesSeconds(std::uint32_t milliseconds);

// A distance on the strip in 0.01 mm at a strip speed in mm/s, as milliseconds (truncated).
// A speed of 0 gives 0; a result beyond the 32-bit range is held at its limit.
std::int32_t LogicalToMs(std::uint32_t distance, std::int16_t speed);

double KmhToMph(double kmh);    // divides by 1.6
double MphToKmh(double mph);    // multiplies by 1.6
double WattsToKgm(double watts);  // W to kgm/min: times 6
double KgmToWatts(double kgm);    // kgm/min to W: divided by 6
double MetsToVo2(double mets);    // METs to ml/kg/min: times 3.5
double Vo2ToMets(double vo2);     // ml/kg/min to METs: divided by 3.5

// Appends one statement to the pending-SQL file as one archive string (length prefix, then
// the text in Windows-1252). The file lives under the data root, readable by its owner only.
// Throws std::system_error when the file cannot be opened or written.
void AppendPendingSql(std::string statement);

namespace zave::core {

// <data root>/sql_pend.dat, the file AppendPendingSql writes and the database reads back.
std::filesystem::path PendingSqlFilePath();

// The pending file's records: each text as one archive string, in Windows-1252.
std::string EncodePendingRecords(const std::vector<std::string>& texts);

// Appends records to a pending file in one write, under the file's lock, complete on disk on
// return. Throws std::system_error when the file cannot be opened or written.
void AppendPendingRecords(const std::filesystem::path& file, const std::vector<std::string>& texts);

// Where one append put its records: the file it wrote (device and inode), the offset of its
// first byte, and its bytes.
struct PendingAppendPlace {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t begin = 0;
    std::string bytes;
};

// As AppendPendingRecords, and tells where the records went, so that they can be taken out again.
PendingAppendPlace AppendPendingRecordsAt(const std::filesystem::path& file, const std::vector<std::string>& texts);

// Takes the records of one append out of a pending file again, under the file's lock, and
// nothing else: the file is cut back when nothing follows them, and rewritten without them when
// another program appended after them. When the file was rewritten since (a replay), they are
// looked for by their bytes and taken out only where they stand once; records that are no longer
// there are left gone. A file left empty is removed. Throws std::system_error when the file
// cannot be read or written.
void RemoveAppendedPendingRecords(const std::filesystem::path& file, const PendingAppendPlace& place);

// Held while a pending file is appended to or replayed, so that two programs on the same data
// root never interleave their records (an flock on "<file>.lock", which exists only while it is
// held: its holder removes it as it lets go). Throws std::system_error when it cannot be taken.
class PendingSqlFileLock {
public:
    explicit PendingSqlFileLock(const std::filesystem::path& file);
    ~PendingSqlFileLock();
    PendingSqlFileLock(const PendingSqlFileLock&) = delete;
    PendingSqlFileLock& operator=(const PendingSqlFileLock&) = delete;

private:
    std::filesystem::path lockPath_;
    int fd_ = -1;
};

}  // namespace zave::core
