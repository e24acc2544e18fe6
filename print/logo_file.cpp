/*
 * Loads a logo bitmap from a file, or says in `problem` why it cannot. The file's size is checked
 * against kMaxLogoFileBytes before anything is read. The bytes must then pass as a bitmap file
 * header and, for an uncompressed or bit-field picture, hold all its rows. Only then does Qt's BMP
 * reader decode them, under its own size and allocation limits. Each failure returns without
 * setting the image; an empty path returns with no problem set.
 */
#include "zave/print/logo_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <fstream>
#include <system_error>

namespace zave::print {

namespace {

// Reads four bytes at `at` as a little-endian value, the highest byte shifted in first: bytes 01
// 02 00 00 give 513. The caller keeps `at + 3` inside the array.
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
    // An empty path means no logo, which is not a problem: the returned value keeps its defaults.
    if (file.empty())
        return logo;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        logo.problem = "the file cannot be read (" + error.message() + ")";
        // `missing` tells a file that is absent from one that exists but cannot be sized.
        logo.missing = !std::filesystem::exists(file);
        return logo;
    }
    if (size > kMaxLogoFileBytes) {
        logo.problem = "the file is too large (" + std::to_string(size) + " bytes)";
        return logo;
    }
    std::ifstream in(file, std::ios::binary);
    // The whole file is read into memory; the size check above bounds this allocation.
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        logo.problem = "the file cannot be read";
        return logo;
    }
    // The bitmap file header: "BM", the file size, two reserved words and the offset of the
    // pixels, which must lie after the information header and within the file.
    constexpr int kFileHeader = 14;
    constexpr int kSmallestInfoHeader = 12;
    // The 14-byte file header and the smallest, 12-byte, information header must both be present
    // before the offset at byte 10 is read.
    if (bytes.size() < kFileHeader + kSmallestInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') {
        logo.problem = "the file is not a bitmap";
        return logo;
    }
    const std::uint32_t pixelOffset = ReadLe32(bytes, 10);
    // An offset inside the headers, or at or past the end of the file, leaves no pixels to read.
    if (pixelOffset < kFileHeader + kSmallestInfoHeader || pixelOffset >= static_cast<std::uint32_t>(bytes.size())) {
        logo.problem = "the bitmap's pixel offset lies outside the file";
        return logo;
    }
    // An uncompressed bitmap must hold all its rows; the reader would fill what is missing.
    const std::uint32_t infoSize = ReadLe32(bytes, 14);
    // The size, bit count and compression are only checked for an information header of 40 bytes
    // or more that the file holds whole; other headers go straight to the reader.
    if (infoSize >= 40 && bytes.size() >= kFileHeader + 40) {
        const auto width = static_cast<std::int32_t>(ReadLe32(bytes, 18));
        const auto height = static_cast<std::int32_t>(ReadLe32(bytes, 22));
        const int bitCount = static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
        const std::uint32_t compression = ReadLe32(bytes, 30);
        // A negative height stands for a top-down picture, so heights from -kMaxLogoSide to
        // kMaxLogoSide other than 0 pass; the width must be positive.
        if (width <= 0 || width > kMaxLogoSide || height == 0 || height < -kMaxLogoSide || height > kMaxLogoSide) {
            logo.problem = "the picture's size cannot be printed (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")";
            return logo;
        }
        constexpr std::uint32_t kRgb = 0;
        constexpr std::uint32_t kBitFields = 3;
        if (compression == kRgb || compression == kBitFields) {
            // Rows are padded to a multiple of four bytes: 100 pixels at 24 bits give (2400 + 31)
            // / 32 x 4 = 300 bytes.
            const long long rowBytes = (static_cast<long long>(width) * bitCount + 31) / 32 * 4;
            const long long rows = height < 0 ? -static_cast<long long>(height) : height;
            // Computed in long long, so a large row size times many rows cannot wrap before it is
            // compared with the file's size.
            if (pixelOffset + rowBytes * rows > static_cast<long long>(bytes.size())) {
                logo.problem = "the bitmap's pixels end before the picture does";
                return logo;
            }
        }
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // The allocation limit is in megabytes. size() reads only the header, so the picture's size is
    // checked before any pixels are decoded.
    reader.setAllocationLimit(256);
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.width() > kMaxLogoSide || pixels.height() > kMaxLogoSide) {
        logo.problem = pixels.isValid() ? "the picture is too large" : "the bitmap is damaged";
        return logo;
    }
    QImage image;
    // A read that fails or gives a null image is reported with the reader's own message.
    if (!reader.read(&image) || image.isNull()) {
        logo.problem = "the bitmap is damaged (" + reader.errorString().toStdString() + ")";
        return logo;
    }
    logo.image = std::move(image);
    return logo;
}

}  // namespace zave::print
