// The byte layouts of the signal data files.

#include "database/signal_files.h"

#include <array>

namespace signal_file {

namespace {
void AppendWord(std::string& out, std::int16_t word)
{
    const auto u = static_cast<std::uint16_t>(word);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

std::int32_t WordAt(const unsigned char* bytes, int index)
{
    const auto u = static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
    return static_cast<std::int16_t>(u);
}
}  // namespace

void AppendCompactFrame(std::string& out, const Frame& frame)
{
    for (int word : kCompactWords)
        AppendWord(out, frame[static_cast<std::size_t>(word)]);
}

Frame RebuildCompactFrame(const unsigned char* bytes)
{
    Frame f{};
    for (std::size_t i = 0; i < kCompactWords.size(); ++i)
        f[static_cast<std::size_t>(kCompactWords[i])] = static_cast<std::int16_t>(WordAt(bytes, static_cast<int>(i)));
    const std::int32_t w0 = f[0], w1 = f[1], w6 = f[6], w8 = f[8], w10 = f[10], w12 = f[12],
                       w13 = f[13], w14 = f[14];
    // The derived leads use these constants, not the store's offset of 1024.
    f[2] = static_cast<std::int16_t>(w1 - w0 + 1000);
    f[3] = static_cast<std::int16_t>(static_cast<std::int32_t>((w1 + w0) * -0.5 + 2000));
    f[4] = static_cast<std::int16_t>(w0 - w1 / 2 + 500);
    f[5] = static_cast<std::int16_t>(w1 - w0 / 2 + 500);
    f[7] = static_cast<std::int16_t>(w6 - w12 + 1100);
    f[9] = static_cast<std::int16_t>(w8 - w13 + 1100);
    f[11] = static_cast<std::int16_t>(w10 - w14 + 100);
    f[15] = 0;
    return f;
}

void AppendLengthWord(std::string& out, std::uint32_t length)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* bytes = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t ReadLengthWord(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace signal_file
