// Byte-exact encodings of numbers, strings, counts and Windows structures.
#include "test_classes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace archive_test;
using zave::CArchive;

namespace {

TEST(ArchiveFormat, NumbersAreLittleEndianAtTheirOwnWidth)
{
    // Writes one value of each number type, each at exactly its own width: 1 + 2 + 4 + 2 + 4 + 8 +
    // 4 + 8 + 1 = 34 bytes.
    const std::string bytes = Store([](CArchive& ar) {
        ar << BYTE{0xAB} << WORD{0x1234} << DWORD{0x89ABCDEF} << SHORT{-2} << LONG{-1}
           << static_cast<long long>(0x0102030405060708) << 1.5f << -2.0 << 'A';
    });
    // SHORT -2 is FE FF and LONG -1 is four FF bytes; 1.5f is IEEE 0x3FC00000 and -2.0 is
    // 0xC000000000000000, each low byte first.
    EXPECT_EQ(bytes, Bytes({0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 'A'}));

    CArchive ar(bytes);
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    SHORT s = 0;
    LONG l = 0;
    long long q = 0;
    float f = 0;
    double g = 0;
    char c = 0;
    ar >> b >> w >> d >> s >> l >> q >> f >> g >> c;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x89ABCDEFu);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(q, 0x0102030405060708);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(g, -2.0);
    EXPECT_EQ(c, 'A');
    // Reading back consumes exactly what was written, with nothing left over.
    EXPECT_TRUE(ar.AtEnd());
}

TEST(ArchiveFormat, StringLengthPrefixesChangeAtTheirBoundaries)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Lengths up to 254 take one byte. 0xFF escapes to a WORD, used up to 65533. 0xFF followed by
    // 0xFFFF escapes to a DWORD, so 65534 already takes 7 bytes. 70000 is 0x00011170, stored as 70
    // 11 01 00.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        const std::string bytes = Store([&](CArchive& ar) { ar << text; });
        EXPECT_EQ(bytes, c.prefix + text) << c.length;
        CArchive ar(bytes);
        EXPECT_EQ(ar.ReadString(), text) << c.length;
        EXPECT_TRUE(ar.AtEnd());
    }
}

TEST(ArchiveFormat, TextIsStoredInWindows1252)
{
    // In Windows-1252, é, ç and ã are the single bytes E9, E7 and E3, and € is 0x80, so the first
    // string is 11 bytes though it is longer in UTF-8.
    const std::string bytes = Store([](CArchive& ar) { ar << "José Ação €" << "Ω"; });
    // The length counts code-page bytes, not UTF-8 bytes; Ω is not in the code page.
    EXPECT_EQ(bytes, Bytes({11, 'J', 'o', 's', 0xE9, ' ', 'A', 0xE7, 0xE3, 'o', ' ', 0x80, 1, '?'}));
    CArchive ar(bytes);
    std::string first;
    std::string second;
    ar >> first >> second;
    EXPECT_EQ(first, "José Ação €");
    // A character outside the code page reads back as '?', not as the original.
    EXPECT_EQ(second, "?");
}

TEST(ArchiveFormat, CountsTakeTheLongFormFrom65535)
{
    struct Case {
        std::uint64_t count;
        std::string bytes;
    };
    // Counts stay a WORD through 65534; 65535 is the escape, followed by the count as a DWORD, so
    // 65535 itself takes 6 bytes.
    const Case cases[] = {
        {0, Bytes({0x00, 0x00})},
        {65534, Bytes({0xFE, 0xFF})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        CArchive ar(c.bytes);
        EXPECT_EQ(ar.ReadCount(0), c.count);
    }

    // An array of 65535 WORDs carries the long count and reads back whole.
    std::vector<WORD> words(65535);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<WORD>(i * 7);
    }
    const std::string bytes = Store([&](CArchive& ar) { zave::SerializeArray(ar, words); });
    // 6 bytes of escape and long count, then 2 bytes per WORD.
    ASSERT_EQ(bytes.size(), 6 + 2 * words.size());
    // The escape, the DWORD 65535, then the first WORD, 0 × 7 = 0.
    EXPECT_EQ(bytes.substr(0, 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
    CArchive ar(bytes);
    std::vector<WORD> read;
    zave::SerializeArray(ar, read);
    EXPECT_EQ(read, words);
}

TEST(ArchiveFormat, StringAndValueArraysAreACountThenTheElements)
{
    std::vector<std::string> names = {"A", "Bé"};
    std::vector<SHORT> shorts = {-1, 2};
    std::vector<POINT> points = {{1, -2}};
    const std::string bytes = Store([&](CArchive& ar) {
        zave::SerializeArray(ar, names);
        zave::SerializeArray(ar, shorts);
        zave::SerializeArray(ar, points);
    });
    // Names: count 2, then "A" with length 1 and "Bé" as 2 code-page bytes. Shorts: count 2, -1 as
    // FF FF, then 2. Points: count 1, then x = 1 and y = -2 as 4-byte LONGs.
    EXPECT_EQ(bytes, Bytes({2, 0, 1, 'A', 2, 'B', 0xE9,
                            2, 0, 0xFF, 0xFF, 2, 0,
                            1, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    // Filled before loading, so any leftover elements would show in the comparisons below.
    std::vector<std::string> readNames = {"old"};
    std::vector<SHORT> readShorts = {9, 9, 9};
    std::vector<POINT> readPoints;
    CArchive ar(bytes);
    zave::SerializeArray(ar, readNames);
    zave::SerializeArray(ar, readShorts);
    zave::SerializeArray(ar, readPoints);
    EXPECT_EQ(readNames, names);  // loading replaces what an array held
    EXPECT_EQ(readShorts, shorts);
    EXPECT_EQ(readPoints, points);
}

TEST(ArchiveFormat, WindowsStructuresAreWrittenRaw)
{
    const RECT rect{1000, -1000, 3000, -3000};
    const LOGPEN pen{0, {30, 0}, RGB(255, 0, 0)};
    const LOGBRUSH brush{0, RGB(0, 0, 255), 0};
    LOGFONTA font;
    font.lfHeight = -423;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    std::memcpy(font.lfFaceName, "Arial", 5);

    const std::string bytes = Store([&](CArchive& ar) { ar << rect << pen << brush << font; });
    std::string expected;
    expected.append(reinterpret_cast<const char*>(&rect), sizeof rect);
    expected.append(reinterpret_cast<const char*>(&pen), sizeof pen);
    expected.append(reinterpret_cast<const char*>(&brush), sizeof brush);
    expected.append(reinterpret_cast<const char*>(&font), sizeof font);
    // RECT and LOGPEN take 16 bytes each, LOGBRUSH 12 and LOGFONTA 60, with no prefix or gap
    // between them.
    ASSERT_EQ(bytes.size(), 16u + 16 + 12 + 60);
    EXPECT_EQ(bytes, expected);  // this machine is little-endian, like the files
    // 1000 is E8 03 00 00 and -1000 is 18 FC FF FF, as the RECT's first two LONGs.
    EXPECT_EQ(bytes.substr(0, 8), Bytes({0xE8, 0x03, 0, 0, 0x18, 0xFC, 0xFF, 0xFF}));
    // LOGPEN starts with its style, 0, then its width's x of 30.
    EXPECT_EQ(bytes.substr(16, 8), Bytes({0, 0, 0, 0, 30, 0, 0, 0}));

    RECT r;
    LOGPEN p;
    LOGBRUSH b;
    LOGFONTA f;
    CArchive ar(bytes);
    ar >> r >> p >> b >> f;
    EXPECT_EQ(r, rect);
    EXPECT_EQ(p, pen);
    EXPECT_EQ(b, brush);
    EXPECT_EQ(f, font);
}

}  // namespace
