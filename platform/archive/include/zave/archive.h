#pragma once
// The archive: the byte-exact persistent-object format of the Windows program's framework, so
// that study files, protocol files, the clipboard format and the other archived files written
// by either program read in the other.
//
// Encoding (little-endian throughout):
// - numbers: as many bytes as the C++ type has; float and double as IEEE bits.
// - strings: std::string holds UTF-8 in memory; on disk the text is Windows-1252 (characters
//   outside it become '?') after a length prefix: one byte below 255; else 0xFF and a WORD
//   below 0xFFFE; else 0xFF, the WORD 0xFFFF and a DWORD.
// - counts: a WORD below 0xFFFF; else the WORD 0xFFFF and a DWORD.
// - objects: WORD 0 for no object. The first object of a class in the archive is preceded by
//   the new-class tag 0xFFFF, the class's schema (WORD), the length of its name (WORD) and the
//   name; later objects of the class by the class reference 0x8000 | index. An object already
//   in the archive is written again as its index alone. One counter, starting at 1, numbers
//   both classes (as their first object introduces them) and objects, in the order they appear.
//   An index of 0x7FFF or more is written as the WORD 0x7FFF and a DWORD, with 0x80000000 added
//   for a class reference.
// - Windows structures (POINT, SIZE, RECT, LOGPEN, LOGBRUSH, LOGFONTA): their fields in order,
//   exactly the bytes of the 32-bit structure in memory.
//
// Ownership: objects are held by std::shared_ptr. ReadObject returns a new object in a fresh
// shared_ptr, and a back-reference returns the same shared_ptr again (the same object, not a
// copy; the pointer shares ownership, so nothing is freed twice). The archive itself keeps every
// object it has read until it is destroyed. A back-reference may only name an object that has
// been read completely: a reference to an object still being read (a cycle) is an error, so
// objects read from an archive never own each other in a circle. Writing never takes ownership:
// objects are identified by address, and must stay alive while the archive is open.
//
// Reading checks everything against the input: a damaged or hostile archive ends in
// ArchiveError, which names what was wrong and the byte offset, never in a crash or in an
// allocation larger than the rest of the input could fill. Programming errors (writing to a
// loading archive, writing an object whose class is not serializable) throw std::logic_error.

#include "zave/wintypes.h"
#include "zave/byte_stream.h"
#include "zave/object.h"

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zave {

class ArchiveError : public std::runtime_error {
public:
    enum class Cause {
        endOfFile,  // the input ended inside a value
        badLength,  // a count or length that the input cannot hold, or that is not supported
        badIndex,   // a class or object reference that names nothing, or the wrong thing
        badClass,   // an unknown class, one that cannot be created, or not of the demanded kind
        badSchema,  // a known class with a different schema
        tooDeep,    // objects nested deeper than kMaxObjectDepth
    };

    // The message is `what` followed by " at byte <offset>".
    ArchiveError(Cause cause, const std::string& what, std::uint64_t offset);

    Cause GetCause() const { return cause_; }
    std::uint64_t Offset() const { return offset_; }

private:
    Cause cause_;
    std::uint64_t offset_;
};

// Numbers an archive writes with their own width. `long` is left out on purpose: it is 32 bits
// in the Windows program and 64 here, so a stored field must name its width (LONG, DWORD,
// std::int32_t; long long for 64 bits).
template <class T>
concept ArchiveNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, long> &&
    !std::is_same_v<T, unsigned long> && !std::is_same_v<T, long double> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

class CArchive {
public:
    enum Mode { load, store };

    static constexpr std::size_t kDefaultBufferSize = 4096;
    static constexpr int kMaxObjectDepth = 64;

    // Loading from bytes in memory; they are not copied and must outlive the archive.
    explicit CArchive(std::string_view bytes);
    // A temporary string would be gone before the first read.
    explicit CArchive(std::string&& bytes) = delete;

    // Loading from or storing to a stream, through a buffer of `bufferSize` bytes: a large
    // stream is read a buffer at a time, never all at once.
    CArchive(ByteStream& stream, Mode mode, std::size_t bufferSize = kDefaultBufferSize);

    // A storing archive that was not closed is flushed here and a write error is lost: call
    // Close() to see it.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return mode_ == load; }
    bool IsStoring() const { return mode_ == store; }

    // Bytes read or written so far.
    std::uint64_t Offset() const;

    // Loading: true when no byte is left.
    bool AtEnd();

    // Storing: hands the buffered bytes to the stream.
    void Flush();
    // Flushes a storing archive; either kind can no longer be used afterwards.
    void Close();

    // Raw bytes. Read returns fewer than `size` only at the end of the input; ReadExact and
    // Skip throw there instead.
    std::size_t Read(void* data, std::size_t size);
    void ReadExact(void* data, std::size_t size);
    void Skip(std::uint64_t size);
    void Write(const void* data, std::size_t size);

    template <ArchiveNumber T>
    CArchive& operator<<(T value);
    template <ArchiveNumber T>
    CArchive& operator>>(T& value);

    void WriteString(std::string_view text);
    std::string ReadString();
    CArchive& operator<<(std::string_view text) { WriteString(text); return *this; }
    CArchive& operator<<(const char* text) { WriteString(text ? text : ""); return *this; }
    CArchive& operator>>(std::string& text) { text = ReadString(); return *this; }

    // Element counts of arrays and lists. ReadCount rejects a count that the rest of the input
    // could not hold at `minElementBytes` bytes an element.
    void WriteCount(std::uint64_t count);
    DWORD ReadCount(std::uint64_t minElementBytes = 1);

    void WriteObject(const CObject* object);
    // The object read (nullptr for the null object). With `required`, anything that is not of
    // that class or derived from it is rejected before it is created.
    std::shared_ptr<CObject> ReadObject(const CRuntimeClass* required = nullptr);
    template <class T>
    std::shared_ptr<T> ReadObject();

    CArchive& operator<<(const CObject* object) { WriteObject(object); return *this; }
    template <class T>
    CArchive& operator<<(const std::shared_ptr<T>& object)
    {
        WriteObject(object.get());
        return *this;
    }
    template <class T>
    CArchive& operator>>(std::shared_ptr<T>& object)
    {
        object = ReadObject<T>();
        return *this;
    }

private:
    struct LoadEntry {
        const CRuntimeClass* runtimeClass = nullptr;  // set for a class
        std::shared_ptr<CObject> object;              // set for an object
        bool complete = true;                         // false while the object is being read
    };

    void RequireLoading() const;
    void RequireStoring() const;
    [[noreturn]] void Fail(ArchiveError::Cause cause, const std::string& what, std::uint64_t offset) const;
    void CheckRemaining(std::uint64_t bytes, const char* what, std::uint64_t offset) const;
    bool Refill();
    DWORD NextIndex();
    void WriteIndex(DWORD index, bool isClass);
    const CRuntimeClass& ReadNewClass(std::uint64_t offset);

    Mode mode_;
    ByteStream* stream_ = nullptr;  // null when loading from memory
    bool closed_ = false;

    // Loading: [cur_, end_) is what is left of the current buffer (or of the memory), which
    // begins at begin_ and at archive offset beginOffset_.
    std::vector<char> buffer_;
    const char* begin_ = nullptr;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t beginOffset_ = 0;
    std::optional<std::uint64_t> totalSize_;
    std::vector<LoadEntry> loaded_;
    int depth_ = 0;

    // Storing: buffer_ holds used_ bytes not yet handed to the stream after flushed_ bytes.
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
    std::unordered_map<const void*, DWORD> storedClasses_;
    std::unordered_map<const void*, DWORD> storedObjects_;
    DWORD mapCount_ = 1;
};

template <ArchiveNumber T>
CArchive& CArchive::operator<<(T value)
{
    using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    static_assert(sizeof(Bits) == sizeof(T));
    const auto bits = std::bit_cast<Bits>(value);
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    Write(bytes, sizeof(T));
    return *this;
}

template <ArchiveNumber T>
CArchive& CArchive::operator>>(T& value)
{
    using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    static_assert(sizeof(Bits) == sizeof(T));
    unsigned char bytes[sizeof(T)];
    ReadExact(bytes, sizeof(T));
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits = static_cast<Bits>(bits | (static_cast<Bits>(bytes[i]) << (8 * i)));
    }
    value = std::bit_cast<T>(bits);
    return *this;
}

template <class T>
std::shared_ptr<T> CArchive::ReadObject()
{
    const std::uint64_t offset = Offset();
    std::shared_ptr<CObject> object = ReadObject(&RuntimeClass<T>());
    if (!object) {
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(object);
    if (!typed) {
        // Only a class whose run-time class does not match its C++ type gets here.
        Fail(ArchiveError::Cause::badClass,
             "object of class " + std::string(object->GetRuntimeClass()->Name()) + " is not a " +
                 std::string(RuntimeClass<T>().Name()),
             offset);
    }
    return typed;
}

// Windows structures, written raw.
CArchive& operator<<(CArchive& ar, const POINT& value);
CArchive& operator>>(CArchive& ar, POINT& value);
CArchive& operator<<(CArchive& ar, const SIZE& value);
CArchive& operator>>(CArchive& ar, SIZE& value);
CArchive& operator<<(CArchive& ar, const RECT& value);
CArchive& operator>>(CArchive& ar, RECT& value);
CArchive& operator<<(CArchive& ar, const LOGPEN& value);
CArchive& operator>>(CArchive& ar, LOGPEN& value);
CArchive& operator<<(CArchive& ar, const LOGBRUSH& value);
CArchive& operator>>(CArchive& ar, LOGBRUSH& value);
CArchive& operator<<(CArchive& ar, const LOGFONTA& value);  // the face name's 32 bytes as they are
CArchive& operator>>(CArchive& ar, LOGFONTA& value);

// Values that SerializeArray writes one after the other after the count.
template <class T>
concept ArchiveValue = ArchiveNumber<T> || std::is_same_v<T, POINT> || std::is_same_v<T, SIZE> ||
                       std::is_same_v<T, RECT> || std::is_same_v<T, LOGPEN> ||
                       std::is_same_v<T, LOGBRUSH> || std::is_same_v<T, LOGFONTA>;

namespace detail {
// Room reserved up front for a count read from an archive: the count itself is only trusted as
// far as the elements actually arrive.
constexpr std::size_t kReserveLimit = 1024;
}  // namespace detail

// Arrays and lists: the element count (WriteCount), then the elements. Storing writes them;
// loading replaces an array's elements with those read, and appends to a list (as the framework
// does). Loading takes effect only when the whole array or list has been read.

// An array of objects (the framework's object array and typed pointer arrays): each element as
// an object, which loading demands to be a T (or the null object).
template <class T>
void SerializeArray(CArchive& ar, std::vector<std::shared_ptr<T>>& objects)
{
    static_assert(std::is_base_of_v<CObject, T>);
    if (ar.IsStoring()) {
        ar.WriteCount(objects.size());
        for (const auto& object : objects) {
            ar.WriteObject(object.get());
        }
        return;
    }
    const DWORD count = ar.ReadCount(2);
    std::vector<std::shared_ptr<T>> read;
    read.reserve(std::min<std::size_t>(count, detail::kReserveLimit));
    for (DWORD i = 0; i < count; ++i) {
        read.push_back(ar.ReadObject<T>());
    }
    objects = std::move(read);
}

// A list of objects (the framework's object list and typed pointer lists).
template <class T>
void SerializeList(CArchive& ar, std::list<std::shared_ptr<T>>& objects)
{
    static_assert(std::is_base_of_v<CObject, T>);
    if (ar.IsStoring()) {
        ar.WriteCount(objects.size());
        for (const auto& object : objects) {
            ar.WriteObject(object.get());
        }
        return;
    }
    const DWORD count = ar.ReadCount(2);
    std::list<std::shared_ptr<T>> read;
    for (DWORD i = 0; i < count; ++i) {
        read.push_back(ar.ReadObject<T>());
    }
    objects.splice(objects.end(), read);
}

// A string array: each element as a string.
void SerializeArray(CArchive& ar, std::vector<std::string>& strings);

// An array of numbers or Windows structures (WORD and DWORD arrays, arrays of 16-bit values,
// point arrays): each element raw.
template <ArchiveValue T>
void SerializeArray(CArchive& ar, std::vector<T>& values)
{
    if (ar.IsStoring()) {
        ar.WriteCount(values.size());
        for (const T& value : values) {
            ar << value;
        }
        return;
    }
    const DWORD count = ar.ReadCount(sizeof(T));
    std::vector<T> read;
    read.reserve(std::min<std::size_t>(count, detail::kReserveLimit));
    for (DWORD i = 0; i < count; ++i) {
        T value{};
        ar >> value;
        read.push_back(value);
    }
    values = std::move(read);
}

}  // namespace zave
