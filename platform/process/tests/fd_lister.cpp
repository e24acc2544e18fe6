// Lists the file descriptors it was started with, one a line as "number target", into the file
// its first argument names: written under another name first and renamed when whole.

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::string> lines;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 1;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[PATH_MAX] = {};
        const ssize_t length = ::readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target,
                                          sizeof target - 1);
        lines.push_back(std::string(entry->d_name) + " " + (length > 0 ? std::string(target, length) : "?"));
    }
    ::closedir(folder);

    const std::string whole = argv[1];
    const std::string part = whole + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (!out)
        return 1;
    for (const std::string& line : lines)
        std::fprintf(out, "%s\n", line.c_str());
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(part.c_str(), whole.c_str()) == 0 ? 0 : 1;
}
