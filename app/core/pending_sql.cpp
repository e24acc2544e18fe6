#include "zave/core/helpers.h"

#include "zave/archive.h"
#include "zave/byte_stream.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zave::core {
namespace {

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

}  // namespace zave::core

void AppendPendingSql(std::string statement)
{
    const std::filesystem::path file = zave::core::PendingSqlFilePath();
    zave::MemoryStream bytes;
    {
        zave::CArchive ar(bytes, zave::CArchive::store);
        ar << statement;  // the archive writes the text in Windows-1252
        ar.Close();
    }
    const std::string record = bytes.TakeBytes();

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
