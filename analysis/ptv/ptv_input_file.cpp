/*
 * Reads six-byte frames, two bytes for each of the X, Y and Z leads, with positional reads. Peeks
 * therefore never disturb the current position, and only ReadLeads moves it on. Every read goes
 * through the reused m_Bytes buffer.
 */
#include "ptv_input_file.h"

#include "zave/analysis/ptv_analysis.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zave::analysis {

PtvInputFile::~PtvInputFile()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool PtvInputFile::Open(const std::filesystem::path& file)
{
    // Reopening closes the earlier descriptor and restarts at byte 0. If the open fails, m_Fd
    // stays negative and later reads get nothing.
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    m_Position = 0;
    return m_Fd >= 0;
}

std::size_t PtvInputFile::ReadAt(std::uint64_t at, int frames)
{
    // A negative frame count reads nothing. The buffer is zero-filled first, so a short read
    // leaves zero frames at its end.
    const std::size_t want = static_cast<std::size_t>(std::max(frames, 0)) * kFrameBytes;
    m_Bytes.assign(want, 0);
    if (m_Fd < 0)
        return 0;
    std::size_t got = 0;
    while (got < want) {
        // pread leaves the descriptor offset alone. The loop retries after an interrupt or a
        // partial read, and stops at end of file (0) or on any other error.
        const ssize_t n = ::pread(m_Fd, m_Bytes.data() + got, want - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool PtvInputFile::PeekLeadAt(std::uint64_t at, int lead, std::int16_t* samples, int count)
{
    if (ReadAt(at, count) == 0)
        return false;
    // Leads 0, 1 and 2 select byte columns 0, 2 and 4; out-of-range leads are clamped to X or Z.
    const std::size_t column = static_cast<std::size_t>(std::clamp(lead, 0, 2)) * 2;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* frame = &m_Bytes[static_cast<std::size_t>(i) * kFrameBytes];
        samples[i] = PtvAnalysis::DecodeSample(frame[column], frame[column + 1]);
    }
    return true;
}

bool PtvInputFile::ReadLeads(std::int16_t* x, std::int16_t* y, std::int16_t* z, int count)
{
    const std::size_t got = ReadAt(m_Position, count);
    if (got == 0)
        return false;
    // Advances by the bytes actually got, not by count: asking for 1000 frames and getting 2400
    // bytes moves on 2400 bytes, and frames 400-999 decode the zero fill.
    m_Position += got;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* frame = &m_Bytes[static_cast<std::size_t>(i) * kFrameBytes];
        x[i] = PtvAnalysis::DecodeSample(frame[0], frame[1]);
        y[i] = PtvAnalysis::DecodeSample(frame[2], frame[3]);
        z[i] = PtvAnalysis::DecodeSample(frame[4], frame[5]);
    }
    return true;
}

}  // namespace zave::analysis
