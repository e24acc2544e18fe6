#pragma once
// The late-potential analysis's input file, read by byte position: a peek looks ahead without
// moving the position, a read moves it on by what it got. A short read is completed with zero
// samples; a read that gets no bytes at all fails.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zave::analysis {

class PtvInputFile {
public:
    static constexpr int kFrameBytes = 6;

    PtvInputFile() = default;
    ~PtvInputFile();
    PtvInputFile(const PtvInputFile&) = delete;
    PtvInputFile& operator=(const PtvInputFile&) = delete;

    bool Open(const std::filesystem::path& file);
    std::uint64_t Position() const { return m_Position; }

    // `count` frames of one lead (0 X, 1 Y, 2 Z) from byte position `at`.
    bool PeekLeadAt(std::uint64_t at, int lead, std::int16_t* samples, int count);
    // `count` frames of one lead at the current position, which stays.
    bool PeekLead(int lead, std::int16_t* samples, int count) { return PeekLeadAt(m_Position, lead, samples, count); }
    // `count` frames of all three leads at the current position, which moves on.
    bool ReadLeads(std::int16_t* x, std::int16_t* y, std::int16_t* z, int count);

private:
    // Reads into m_Bytes; the number of bytes got, 0 on failure or at the end.
    std::size_t ReadAt(std::uint64_t at, int frames);

    int m_Fd = -1;
    std::uint64_t m_Position = 0;
    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace zave::analysis
