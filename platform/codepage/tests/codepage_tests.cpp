#include "zave/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string utf8 = zave::Cp1252ToUtf8(all);
    EXPECT_EQ(zave::Utf8ToCp1252(utf8), all);
}

TEST(Codepage, KnownCharactersMapBothWays)
{
    struct Case {
        std::string_view cp1252;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"Jos\xE9 Concei\xE7\xE3o", "José Conceição"},
        {"\xD1" "and\xFA", "Ñandú"},
        {"\x80 \x8C \x9F \x99", "€ Œ Ÿ ™"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: C1 controls
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zave::Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(zave::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Codepage, UnrepresentableAndMalformedInputBecomesQuestionMarks)
{
    struct Case {
        std::string_view utf8;
        std::string_view cp1252;
    };
    const Case cases[] = {
        {"Ω≈€", "??\x80"},                   // Greek and maths are outside the code page
        {"x😀y", "x?y"},                     // beyond the basic plane
        {"\xC2\x80", "?"},                   // U+0080 is not what byte 0x80 means
        {"a\xFF" "b", "a?b"},                // never valid in UTF-8
        {"\x80", "?"},                       // stray continuation byte
        {"\xC3", "?"},                       // truncated at the end
        {"\xE2\x82", "?"},                   // truncated three-byte sequence: one character
        {"\xE2\x82z", "?z"},
        {"\xC0\xAF", "??"},                  // overlong
        {"\xE0\x80\xAF", "???"},             // overlong three-byte
        {"\xED\xA0\x80", "???"},             // surrogate
        {"\xF4\x90\x80\x80", "????"},        // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zave::Utf8ToCp1252(c.utf8), c.cp1252) << testing::PrintToString(c.utf8);
    }
}

}  // namespace
