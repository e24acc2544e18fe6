#include "zave/core/helpers.h"

#include "zave/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zave::core {
namespace {

// Code points of Windows-1252's bytes 0x80 to 0x9F; the five the code page leaves undefined
// keep their own value, as Windows converts them.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

void WriteAll(int fd, const std::string& bytes, const std::filesystem::path& file)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + file.string());
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

std::filesystem::path PendingSqlFilePath()
{
    return paths::DataRoot() / "sql_pend.dat";
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 9;
        bool valid = extra != 9 && i + extra < utf8.size() + (extra == 0);
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;  // resynchronise on the next byte
            continue;
        }
        out += ToWindows1252(c);
        i += extra + 1;
    }
    return out;
}

std::string EncodeArchiveString(std::string_view bytes)
{
    std::string out;
    const std::size_t length = bytes.size();
    const auto put16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    if (length < 0xFF) {
        out += static_cast<char>(length);
    } else if (length < 0xFFFE) {
        out += '\xFF';
        put16(static_cast<std::uint32_t>(length));
    } else {
        out += '\xFF';
        put16(0xFFFF);
        const auto value = static_cast<std::uint32_t>(length);
        put16(value & 0xFFFF);
        put16(value >> 16);
    }
    out.append(bytes);
    return out;
}

}  // namespace zave::core

void AppendPendingSql(std::string statement)
{
    const std::filesystem::path file = zave::core::PendingSqlFilePath();
    const std::string record = zave::core::EncodeArchiveString(zave::core::Utf8ToWindows1252(statement));

    // The statements hold patient data: the file is its owner's alone, whatever mode an
    // older file was left with.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    try {
        if (::fchmod(fd, 0600) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot restrict " + file.string());
        // One write of the whole record, so that appends from two callers never interleave.
        zave::core::WriteAll(fd, record, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot close " + file.string());
}
