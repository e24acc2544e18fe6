/*
 * Checks with GoogleTest that TemplateConversions lists only accepted specifications, in order and
 * as written. Also checks that EscapeInvalidConversions doubles every other '%' so that printf
 * reproduces the text literally.
 */
#include "zave/printf_template.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using zave::resources::EscapeInvalidConversions;
using zave::resources::TemplateConversions;
using List = std::vector<std::string>;

TEST(PrintfTemplate, ListsConversionsInOrder)
{
    const struct {
        const char* text;
        List conversions;
    } cases[] = {
        {"Insufficient disk space", {}},
        {"%dmm/sec    %dmm/mV    Filters: %s", {"%d", "%d", "%s"}},
        {" TRIGGER [%-s]", {"%-s"}},
        {"%ld year%c", {"%ld", "%c"}},
        {"Speed at %.1f km/h\n\tAngle at %.1f %%.", {"%.1f", "%.1f"}},
        {"Angle\n(%%)", {}},
        {"%*d|%-+ #0lld|%hhu|%zu|%.*s|%p|%5.2Lf", {"%*d", "%-+ #0lld", "%hhu", "%zu", "%.*s", "%p", "%5.2Lf"}},
        // Not conversions: shown literally.
        {"Load\n(km/h-%)", {}},
        {"100%", {}},
        {"%n%1$d%q%", {}},
        {"%.", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateConversions(c.text), c.conversions) << c.text;
}

TEST(PrintfTemplate, EscapesWhatIsNotAnAllowedConversion)
{
    EXPECT_EQ(EscapeInvalidConversions("Load\n(km/h-%)"), "Load\n(km/h-%%)");
    EXPECT_EQ(EscapeInvalidConversions("%n"), "%%n");
    EXPECT_EQ(EscapeInvalidConversions("%1$s"), "%%1$s");
    EXPECT_EQ(EscapeInvalidConversions("50%"), "50%%");
    // Accepted conversions and an existing "%%" pass through unchanged.
    EXPECT_EQ(EscapeInvalidConversions("%d%% of %s"), "%d%% of %s");

    // What printf then makes of it: the text as written, nothing read from missing arguments.
    char buffer[64];
    // No arguments are passed. After escaping, every '%' is either part of "%%" or followed by
    // plain text, so printf only prints and "%n" writes nothing.
    std::snprintf(buffer, sizeof buffer, EscapeInvalidConversions("(km/h-%) %n 100%").c_str());
    EXPECT_STREQ(buffer, "(km/h-%) %n 100%");
}

}  // namespace
