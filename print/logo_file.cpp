#include "zave/print/logo_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <fstream>
#include <system_error>

namespace zave::print {

namespace {

std::uint32_t ReadLe32(const QByteArray& bytes, int at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

LogoFile LoadLogoFile(const std::filesystem::path& file)
{
    LogoFile logo;
    if (file.empty())
        return logo;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        logo.problem = "the file cannot be read (" + error.message() + ")";
        return logo;
    }
    if (size > kMaxLogoFileBytes) {
        logo.problem = "the file is too large (" + std::to_string(size) + " bytes)";
        return logo;
    }
    std::ifstream in(file, std::ios::binary);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        logo.problem = "the file cannot be read";
        return logo;
    }
    // The bitmap file header: "BM", the file size, two reserved words and the offset of the
    // pixels, which must lie after the information header and within the file.
    constexpr int kFileHeader = 14;
    constexpr int kSmallestInfoHeader = 12;
    if (bytes.size() < kFileHeader + kSmallestInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') {
        logo.problem = "the file is not a bitmap";
        return logo;
    }
    const std::uint32_t pixelOffset = ReadLe32(bytes, 10);
    if (pixelOffset < kFileHeader + kSmallestInfoHeader || pixelOffset >= static_cast<std::uint32_t>(bytes.size())) {
        logo.problem = "the bitmap's pixel offset lies outside the file";
        return logo;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(256);
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.width() > kMaxLogoSide || pixels.height() > kMaxLogoSide) {
        logo.problem = pixels.isValid() ? "the picture is too large" : "the bitmap is damaged";
        return logo;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        logo.problem = "the bitmap is damaged (" + reader.errorString().toStdString() + ")";
        return logo;
    }
    logo.image = std::move(image);
    return logo;
}

}  // namespace zave::print
