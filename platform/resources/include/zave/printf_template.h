#pragma once
// What a printf-style template asks of its arguments. The texts of the language libraries
// are used as printf formats, so a translation has to ask for exactly what the English
// text asks for; and a template is never handed to printf with a conversion that could
// read or write memory the caller did not pass.

#include <string>
#include <string_view>
#include <vector>

namespace zave::resources {

// The conversion specifications of a template, in order, as written ("%-s", "%.1f", "%ld").
// "%%" is a literal and not listed. A '%' that does not start a complete, allowed conversion
// (a cut "%.", an unknown letter, "%n", positional "%1$d") is not a conversion either: it
// is shown as it stands (see EscapeInvalidConversions).
std::vector<std::string> TemplateConversions(std::string_view text);

// The template with every '%' that does not start an allowed conversion doubled, so that
// printf shows it literally instead of reading an argument that was never passed.
std::string EscapeInvalidConversions(std::string_view text);

}  // namespace zave::resources
