#pragma once
// Windows-1252 ("Windows Latin-1"), the code page of the files and archives the workstation
// shares with the Windows program, converted to and from the UTF-8 used everywhere inside.

#include <string>
#include <string_view>

namespace zave {

// Every byte decodes: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the C1 control characters of the same value, so that Utf8ToCp1252 gives back
// exactly the bytes that came in.
std::string Cp1252ToUtf8(std::string_view bytes);

// A character the code page cannot hold becomes '?'; so does each malformed stretch of the input
// (a stray continuation byte, a truncated or overlong sequence, a surrogate, a value beyond
// U+10FFFF).
std::string Utf8ToCp1252(std::string_view text);

}  // namespace zave
