/*
 * Writes timestamped diagnostic lines to standard error and appends them to the log file under the
 * data root. Finding the data root may seed it, and seeding may itself log. A thread-local flag
 * sends such nested lines to standard error only, so logging never recurses into the file.
 */
#include "zave/log.h"

#include "zave/paths.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

namespace zave::log {

namespace {
std::mutex g_mutex;
thread_local bool g_inLog = false;  // seeding may log; never recurse into the file
constexpr const char* kFolder = "log";
constexpr const char* kFileName = "zave.log";

const char* LevelName(Level level)
{
    switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    }
    return "?";
}
}  // namespace

std::string FilePath()
{
    try {
        return (paths::DataRoot() / kFolder / kFileName).string();
    } catch (...) {
        return {};
    }
}

void Write(Level level, std::string_view text)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // "YYYY-MM-DD HH:MM:SS" is 19 characters, well inside the 32-byte buffer.
    char stamp[32] = {};
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    const std::string line = std::string(stamp) + " " + LevelName(level) + ": " + std::string(text) + "\n";

    if (g_inLog) {  // a line written while the data root is being seeded goes to stderr only
        std::fputs(line.c_str(), stderr);
        return;
    }
    // The flag is set only while the data root is resolved. A failure there leaves `file` empty,
    // so the line still reaches standard error.
    g_inLog = true;
    std::filesystem::path file;
    try {
        file = paths::DataRoot() / kFolder;
        std::filesystem::create_directories(file);
        file /= kFileName;
    } catch (...) {
        file.clear();
    }
    g_inLog = false;

    // The lock covers only the output, so lines written by different threads are not interleaved.
    std::lock_guard lock(g_mutex);
    std::fputs(line.c_str(), stderr);
    if (!file.empty()) {
        // The file is opened for each line in append mode; a file that cannot be opened is skipped
        // without an error.
        std::ofstream out(file, std::ios::app);
        out << line;
    }
}

}  // namespace zave::log
