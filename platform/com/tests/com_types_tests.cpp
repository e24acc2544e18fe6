/*
 * Checks the basic value types of the COM layer: how a GUID is built from text, laid out in memory
 * and parsed back, how length-prefixed strings and variants store and free their data, and how
 * result codes are formed and printed.
 */
#include "zave/com.h"

#include <gtest/gtest.h>

#include <cstring>

using zave::com::GuidFromString;
using zave::com::GuidToString;
using zave::com::MakeGuid;

TEST(ComTypes, GuidIsTheSixteenByteRecord)
{
    constexpr GUID sampler = MakeGuid("3924387E-CE47-11D1-89BF-C8D9E8CAB378");
    // The GUID built at compile time must match this memory image byte for byte, so the struct's
    // field order and byte order are the ones binary clients read.
    const unsigned char bytes[16] = {0x7E, 0x38, 0x24, 0x39, 0x47, 0xCE, 0xD1, 0x11,
                                     0x89, 0xBF, 0xC8, 0xD9, 0xE8, 0xCA, 0xB3, 0x78};
    EXPECT_EQ(std::memcmp(&sampler, bytes, 16), 0);
    EXPECT_EQ(GuidToString(sampler), "{3924387E-CE47-11D1-89BF-C8D9E8CAB378}");
    EXPECT_EQ(GuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

TEST(ComTypes, GuidTextIsReadInEitherCaseWithOrWithoutBraces)
{
    constexpr GUID expected = MakeGuid("{B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178}");
    // Both spellings name the same GUID: the braces are optional and the hex digits may be lower
    // case.
    for (const char* text : {"{B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178}", "b66aa49f-ca7f-11d1-89b1-e6e7b2d7b178"}) {
        const auto guid = GuidFromString(text);
        ASSERT_TRUE(guid) << text;
        EXPECT_EQ(*guid, expected) << text;
    }
    // Each rejected text breaks one rule: empty, an unclosed brace, one digit short, one digit
    // over, a wrong separator, a non-hex digit, or the wrong kind of bracket.
    for (const char* bad : {"", "{B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178", "B66AA49F-CA7F-11D1-89B1-E6E7B2D7B17",
                            "B66AA49F-CA7F-11D1-89B1-E6E7B2D7B1789", "B66AA49FXCA7F-11D1-89B1-E6E7B2D7B178",
                            "G66AA49F-CA7F-11D1-89B1-E6E7B2D7B178", "(B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178)"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(ComTypes, StringsCarryTheirByteLengthBeforeTheText)
{
    BSTR text = SysAllocString(u"Sampler");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(SysStringByteLen(text), 14u);
    std::uint32_t prefix = 0;
    // The byte length sits in the four bytes just before the returned pointer: 7 UTF-16 units give
    // 14, and the terminator after them is not counted.
    std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 14u);
    EXPECT_EQ(text[7], 0);
    EXPECT_EQ(std::u16string(text), u"Sampler");
    SysFreeString(text);

    // Because the length comes from the prefix, all 3 units survive the embedded zero, where a
    // zero-terminated copy would stop after 1.
    const OLECHAR withZero[] = {u'a', 0, u'b'};
    BSTR embedded = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    EXPECT_EQ(embedded[2], u'b');
    SysFreeString(embedded);

    // Null acts as the empty string: allocating from null gives null, its length is 0, and freeing
    // it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(ComTypes, VariantClearFreesWhatTheValueOwns)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"text");
    EXPECT_EQ(VariantClear(&value), S_OK);  // the sanitizer build sees a leak otherwise
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(ComTypes, Win32ErrorsBecomeResultCodes)
{
    // Win32 code 2 gains the failure bit and facility 7, giving 0x80070002, while code 0 stays
    // success.
    EXPECT_EQ(HRESULT_FROM_WIN32(2), static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_NOINTERFACE));
    EXPECT_EQ(zave::com::HresultToString(REGDB_E_CLASSNOTREG), "0x80040154");
}
