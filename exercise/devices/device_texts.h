#pragma once
// The drivers' messages come from the program's string table in the user's language.

#include "zave/wintypes.h"

#include <string>

namespace zave::devices {

// String `id` of the string table, formatted with the argument when one is given; the English
// text when the table has none (no language library is loaded, as in tools).
std::string TableText(UINT id, const char* english, const char* argument = nullptr);

// "The serial port %s cannot be opened." (a driver that opens its one configured port).
inline constexpr UINT kPortNotOpenedText = 5406;

}  // namespace zave::devices
