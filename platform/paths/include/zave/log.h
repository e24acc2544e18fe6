#pragma once

#include <string>
#include <string_view>

namespace zave::log {

enum class Level { Info, Warning, Error };

// Diagnostic lines for the technician: written to standard error and appended to
// <data root>/log/zave.log. Never throws; a log that cannot be written is skipped.
void Write(Level level, std::string_view text);

// The log file's path, as the user may be told it; empty when the data root is unknown.
std::string FilePath();

inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

}  // namespace zave::log
