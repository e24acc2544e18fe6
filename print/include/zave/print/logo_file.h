#pragma once
// The institution's logo: a Windows bitmap file named by the settings value LogoFileName. It is
// decoded by a checking image reader, which finds the pixels where the file's header says they
// are; a file that is missing, damaged or too large yields no logo and says why.

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace zave::print {

struct LogoFile {
    std::optional<QImage> image;  // nothing when there is no logo to print
    std::string problem;          // why a named logo is not printed; empty when it is, or none is named
    bool missing = false;         // the named file is not there (the first run names one it lacks)
};

// Files beyond this size, or pictures beyond this many pixels a side, are not read.
constexpr std::uintmax_t kMaxLogoFileBytes = 16u * 1024 * 1024;
constexpr int kMaxLogoSide = 8192;

LogoFile LoadLogoFile(const std::filesystem::path& file);

}  // namespace zave::print
