// The byte layouts of the signal data files.

#include "zave/database/signal_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace signal_file {

namespace {
std::int32_t WordAt(const unsigned char* bytes, int index)
{
    const auto u = static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
    return static_cast<std::int16_t>(u);
}
}  // namespace

void AppendCompactFrame(std::string& out, const Frame& frame)
{
    AppendCompactFrames(out, frame.data(), 1);
}

void AppendCompactFrames(std::string& out, const std::int16_t* frames, std::size_t count)
{
    const std::size_t at = out.size();
    out.resize(at + count * kCompactFrameBytes);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data() + at);
    for (std::size_t f = 0; f < count; ++f, frames += kWordsPerFrame) {
        for (int word : kCompactWords) {
            const auto u = static_cast<std::uint16_t>(frames[word]);
            *bytes++ = static_cast<unsigned char>(u & 0xFF);
            *bytes++ = static_cast<unsigned char>(u >> 8);
        }
    }
}

namespace {
// A lead of the recording store in microvolts: the store adds its offset to every word in 16
// bits, so a word that wrapped past 32767 comes back too.
std::int32_t Microvolts(std::int16_t word)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word) - kStoreOffset);
}

// A derived lead held to 16 bits as the acquisition holds it, stored with the offset as the
// recording store adds it.
std::int16_t StoredLead(std::int32_t microvolts)
{
    const std::int32_t held = std::clamp<std::int32_t>(microvolts, INT16_MIN, INT16_MAX);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(held) + kStoreOffset);
}

// The derived words of a frame from the eight a file keeps, by the acquisition's own formulas: each is
// the word the recording held but for the acquisition's truncation of its halves toward zero (integer
// division on whole microvolts), so at most 1 microvolt off. Inlined by every caller below.
void DeriveFromKept(Frame& f)
{
    const std::int32_t leadI = Microvolts(f[0]), leadII = Microvolts(f[1]);
    f[2] = StoredLead(leadII - leadI);                          // III
    f[3] = StoredLead(-(leadI + leadII) / 2);                   // aVR: -(I + II) / 2
    f[4] = StoredLead((2 * leadI - leadII) / 2);                // aVL: I - II / 2
    f[5] = StoredLead((2 * leadII - leadI) / 2);                // aVF: II - I / 2
    f[7] = StoredLead(Microvolts(f[6]) - Microvolts(f[12]));    // V2
    f[9] = StoredLead(Microvolts(f[8]) - Microvolts(f[13]));    // V4
    f[11] = StoredLead(Microvolts(f[10]) - Microvolts(f[14]));  // V6
    f[15] = static_cast<std::int16_t>(kStoreOffset);            // no lead: the store's offset on its 0
}

Frame Rebuild(const unsigned char* bytes)
{
    Frame f{};
    for (std::size_t i = 0; i < kCompactWords.size(); ++i)
        f[static_cast<std::size_t>(kCompactWords[i])] = static_cast<std::int16_t>(WordAt(bytes, static_cast<int>(i)));
    DeriveFromKept(f);
    return f;
}
}  // namespace

Frame RebuildCompactFrame(const unsigned char* bytes)
{
    return Rebuild(bytes);
}

void RebuildCompactFrames(const unsigned char* compact, std::int16_t* full, std::size_t frames)
{
    for (std::size_t f = 0; f < frames; ++f) {
        const Frame frame = Rebuild(compact + f * kCompactFrameBytes);
        std::memcpy(full + f * kWordsPerFrame, frame.data(), sizeof frame);
    }
}

void KeepAsStored(std::int16_t* frames, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, frames += kWordsPerFrame) {
        Frame f;
        std::memcpy(f.data(), frames, sizeof f);
        DeriveFromKept(f);
        std::memcpy(frames, f.data(), sizeof f);
    }
}

void AppendLengthWord(std::string& out, std::uint32_t length)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    // Eight bytes a step through eight tables (a study's hour of signal is checked on every
    // open, so the plain byte loop would cost more than reading it from a warm cache).
    using Tables = std::array<std::array<std::uint32_t, 256>, 8>;
    static const Tables tables = [] {
        Tables t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    const auto* bytes = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (; size >= 8; size -= 8, bytes += 8) {
        const std::uint32_t lo = crc ^ (std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                        std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
              tables[4][lo >> 24] ^ tables[3][bytes[4]] ^ tables[2][bytes[5]] ^ tables[1][bytes[6]] ^
              tables[0][bytes[7]];
    }
    for (; size > 0; --size, ++bytes)
        crc = tables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t ReadLengthWord(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool LengthWordFitsSize(std::uint32_t length, std::uint64_t size)
{
    if (size < 4)
        return false;
    const std::uint64_t after = size - 4;
    // Compact: 16 bytes for each full frame of 32 the word counts. Full frames: the word's bytes.
    const bool compact = length % kFrameBytes == 0 && after == length / 2;
    return compact || after == length;
}

}  // namespace signal_file
