/*
 * Opens the sampler's image file at a Windows path mapped onto the local file system, and, when
 * opening fails, writes a Spanish message in Windows-1252 to c:\err_dump.txt. ImageFile owns one
 * descriptor, -1 while closed, and Open closes any earlier one first. ImageErrorText builds the
 * fixed 255-byte text; WriteImageErrorFile turns its line feeds into CR LF pairs and writes it.
 */
#include "zave/sampler/image_file.h"

#include "zave/codepage.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zave::sampler {

namespace {

constexpr std::size_t kErrorTextBytes = 255;

const char* ErrorReason(int error)
{
    switch (error) {
    case ENOENT: return " No pudo encontrarse el path o el archivo especificado.\n";
    case EACCES: return " No tiene permiso de acceso al archivo.\n";
    case EEXIST: return " El archivo ya existe.\n";
    case EINVAL: return " Los argumentos pasados son inválidos.\n";
    case EMFILE: return " No hay recursos para abrir más archivos.\n";
    // Any other error number gives an empty reason, so the message ends right after "Razón: ".
    default: return "";
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A zero count or any other error returns false, possibly
        // after part of the bytes were written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int ImageFile::Open(std::string_view windowsPath, bool temporary)
{
    Close();
    const std::filesystem::path path = zave::paths::MapWindowsPath(windowsPath);
    // An existing file is emptied (O_TRUNC), and every write goes to its end (O_APPEND).
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return errno;
    // Unlinked at once, a temporary file disappears when it is closed, even by a crash.
    if (temporary)
        unlink(path.c_str());
    return 0;
}

void ImageFile::Flush()
{
    if (fd_ >= 0)
        fsync(fd_);
}

void ImageFile::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::string ImageErrorText(std::string_view imagePath, int error)
{
    const std::string message =
        "No pudo abrirse el archivo imagen (" + std::string(imagePath) + ").\nRazón: " + ErrorReason(error);
    std::string text = zave::Utf8ToCp1252(message);
    // A C string of the 255-byte buffer: at most 254 characters and a terminating zero.
    text.resize(kErrorTextBytes - 1);
    text.resize(kErrorTextBytes, '\0');
    return text;
}

void WriteImageErrorFile(std::string_view imagePath, int error)
{
    std::string bytes;
    for (const char c : ImageErrorText(imagePath, error)) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    const std::filesystem::path path = zave::paths::MapWindowsPath("c:\\err_dump.txt");
    // The drive's folder always exists where drives are real; here it may still have to be made.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Without O_TRUNC, writing starts at offset 0 over the old contents, and bytes of a longer
    // earlier file past the new text remain.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // The result is ignored; a failed or partial write leaves whatever reached the file.
    WriteAll(fd, bytes);
    close(fd);
}

}  // namespace zave::sampler
