/*
 * Formats a printf-style message into a 512-byte buffer, drops one trailing line feed and passes
 * the text to the info log.
 */
#include "trace.h"

#include "zave/log.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace zave::sampler {

void Trace(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::string_view text(line);
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    zave::log::Info(text);
}

}  // namespace zave::sampler
