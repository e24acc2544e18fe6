/*
 * Finds the stop after or before a position in an ascending stop list, names a study's marks file,
 * and turns a mark list into bytes and back: a signed 32-bit count followed by one unsigned 32-bit
 * value per mark.
 */
#include "zave/document/study_marks.h"

#include "zave/archive.h"
#include "zave/byte_stream.h"
#include "zave/paths.h"

#include <cstdint>
#include <cstdio>

namespace zave::marks {

std::optional<DWORD> NextStop(const std::vector<DWORD>& stops, DWORD position)
{
    // Past the last stop there is no next one. Otherwise this gives the first stop strictly above
    // the position, or the last stop when the position equals it: stops {10, 20} at 20 give 20.
    if (stops.empty() || position > stops.back())
        return std::nullopt;
    for (DWORD stop : stops)
        if (stop > position)
            return stop;
    return stops.back();
}

std::optional<DWORD> PreviousStop(const std::vector<DWORD>& stops, DWORD position)
{
    if (stops.empty() || position <= stops.front())
        return std::nullopt;
    // Beyond the last stop, the last one is returned; otherwise the nearest stop strictly below
    // the position.
    if (position > stops.back())
        return stops.back();
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (*it < position)
            return *it;
    return std::nullopt;
}

std::filesystem::path MarksFilePath(std::string_view folder, int studyId)
{
    char name[16];
    // Zero-padded to eight digits and appended to the folder with no separator: study 42 gives
    // folder + "00000042".
    std::snprintf(name, sizeof name, "%08d", studyId);
    return zave::paths::MapWindowsPath(std::string(folder) + name);
}

std::string EncodeMarks(const std::vector<UINT>& marks)
{
    MemoryStream stream;
    CArchive ar(stream, CArchive::store);
    ar << static_cast<std::int32_t>(marks.size());
    for (UINT mark : marks)
        ar << static_cast<std::uint32_t>(mark);
    ar.Close();
    return stream.Bytes();
}

std::optional<std::vector<UINT>> DecodeMarks(std::string_view bytes, std::string* error)
{
    auto fail = [error](const char* reason) -> std::optional<std::vector<UINT>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (bytes.size() < 4)
        return fail("the file has no mark count");
    CArchive ar(bytes);
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        return fail("the mark count is negative");
    // Checked before allocating, so a large count in a short input is refused; dividing the
    // remaining size avoids overflowing count * 4.
    if ((bytes.size() - 4) / 4 < static_cast<std::size_t>(count))
        return fail("the file is shorter than its mark count says");
    std::vector<UINT> marks(static_cast<std::size_t>(count));
    for (UINT& mark : marks) {
        std::uint32_t value = 0;
        ar >> value;
        mark = value;
    }
    return marks;
}

}  // namespace zave::marks
