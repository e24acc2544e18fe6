/*
 * Implements length-prefixed strings, VARIANT initialisation and clearing, and text forms of GUIDs
 * and result codes. Every BSTR comes from one malloc block with an 8-byte header whose last four
 * bytes hold the byte count, so SysFreeString and the length functions step back from the text
 * pointer to reach it.
 */
#include "zave/com/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The byte count is kept in the four bytes just before the text; the block starts eight
// bytes before it so the text stays aligned for any use.
constexpr std::size_t kHeader = 8;

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Length 3 gives 6 bytes; the block is 8 + 6 + 2 = 16 bytes, with the count at offset 4, the
    // text at offset 8 and the terminator at offset 14.
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    // Keeps the byte count within 32 bits, since only four bytes store it.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t count = static_cast<std::uint32_t>(bytes);
    std::memcpy(block + kHeader - 4, &count, 4);
    auto* result = reinterpret_cast<BSTR>(block + kHeader);
    // A null source gives a zero-filled string of the requested length.
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    // A null source gives a null BSTR, which the length functions treat as empty.
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    // Steps back over the header to reach the malloc block; null is ignored.
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kHeader);
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<unsigned char*>(text) - 4, 4);
    return count;
}

UINT SysStringLen(BSTR text)
{
    // The count is in bytes, so 6 bytes mean 3 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

void VariantInit(VARIANT* value)
{
    // An all-zero VARIANT has vt equal to VT_EMPTY.
    if (value)
        std::memset(value, 0, sizeof *value);
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    // Only an owned BSTR or interface pointer is released; by-reference and array values are left
    // alone.
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_UNKNOWN:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (value->pdispVal)
            value->pdispVal->Release();
        break;
    default:
        break;
    }
    // Zeroing leaves the value VT_EMPTY, so clearing it again releases nothing twice.
    std::memset(value, 0, sizeof *value);
    return S_OK;
}

namespace zave::com {

std::string GuidToString(const GUID& g)
{
    // 38 characters with braces plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    GUID guid{};
    // Accepts the 36-character form with or without braces.
    if (!detail::ParseGuid(text.data(), text.size(), guid))
        return std::nullopt;
    return guid;
}

std::string HresultToString(HRESULT hr)
{
    char text[16];
    // E_FAIL prints as "0x80004005".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace zave::com
