/*
 * Turns a list of beat records into the bytes of a measurements file and back, and moves those
 * bytes to and from the disk. EncodeMeasurements archives the count and then each record into
 * memory, and WriteMeasurementsFile lays the result over the start of the file with POSIX calls.
 * ReadMeasurementsFile and DecodeMeasurements each open a stream over their input and pass it to
 * DecodeFrom. DecodeFrom checks the count against the stream's size before it builds any record,
 * and it replaces the caller's list only when every record was read.
 */
#include "zave/signal/measurements_file.h"

#include "zave/archive.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace zave::scan {

using quenvar::beatPoints::CBeatPoints;
using quenvar::beatPoints::CBeatPointsList;

namespace {

// The count is a DWORD written ahead of the records.
constexpr std::uint64_t kCountBytes = 4;

MeasurementsRead Damaged(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return MeasurementsRead::damaged;
}

}  // namespace

std::filesystem::path MeasurementsFilePath(std::string_view folder, int studyId)
{
    char name[16];
    // Eight digits padded with zeros, so study 42 gives the name 00000042; the 16-byte buffer also
    // holds a negative id and its sign.
    std::snprintf(name, sizeof name, "%08d", studyId);
    return zave::paths::MapWindowsPath(std::string(folder) + name);
}

std::string EncodeMeasurements(const CBeatPointsList& records)
{
    MemoryStream stream;
    CArchive ar(stream, CArchive::store);
    ar << static_cast<DWORD>(records.size());
    for (const auto& record : records)
        record->Store(ar);
    ar.Close();
    return stream.TakeBytes();
}

MeasurementsWrite WriteMeasurementsFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Not truncated: the file keeps its length when the new records are fewer.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return MeasurementsWrite::cannotOpen;
    bool ok = true;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // One write may take only part of the bytes, so the loop goes on from where it stopped; a zero
    // return counts as a failure so the loop cannot spin.
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The close below runs even after a failure, so the descriptor is always released.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok ? MeasurementsWrite::written : MeasurementsWrite::writeFailed;
}

namespace {

MeasurementsRead DecodeFrom(ByteStream& stream, CBeatPointsList& records, std::string* error)
{
    const std::optional<std::uint64_t> size = stream.RemainingSize();
    if (!size)
        return Damaged(error, "not a regular file");
    if (*size < kCountBytes)
        return Damaged(error, "the file has no record count");

    CBeatPointsList loaded;
    try {
        CArchive ar(stream, CArchive::load);
        DWORD count = 0;
        ar >> count;
        // Checked before any record is built or reserved, so a count too large for the bytes fails
        // here: 4 + 852 bytes naming 2 records gives room 1 and is damaged.
        const std::uint64_t room = (*size - kCountBytes) / CBeatPoints::kArchiveBytes;
        if (count > room)
            return Damaged(error, "the file names " + std::to_string(count) + " records but holds only " +
                                      std::to_string(room));
        loaded.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            loaded.push_back(std::make_unique<CBeatPoints>(ar));
    } catch (const std::exception& e) {
        // The file changed under us or could not be read.
        return Damaged(error, e.what());
    }
    // Only a complete read reaches the caller's list.
    records = std::move(loaded);
    return MeasurementsRead::read;
}

}  // namespace

MeasurementsRead ReadMeasurementsFile(const std::filesystem::path& file, CBeatPointsList& records,
                                      std::string* error)
{
    // Emptied first, so the caller sees an empty list after any failure, including one to open.
    records.clear();
    std::unique_ptr<FileStream> stream;
    try {
        stream = std::make_unique<FileStream>(file, FileStream::Mode::read);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return MeasurementsRead::cannotOpen;
    }
    return DecodeFrom(*stream, records, error);
}

MeasurementsRead DecodeMeasurements(std::string bytes, CBeatPointsList& records, std::string* error)
{
    records.clear();
    MemoryStream stream(std::move(bytes));
    return DecodeFrom(stream, records, error);
}

}  // namespace zave::scan
