/*
 * Reads and writes a binary archive of values, length-prefixed strings and polymorphic objects. A
 * loading archive reads either a fixed byte range or a ByteStream through a window (begin_, cur_,
 * end_) that Refill replaces, and Offset adds beginOffset_ to report absolute byte positions in
 * errors. A storing archive fills buffer_ and passes it to the stream on Flush, Close or
 * destruction; the destructor swallows write errors. Objects are written as a tag that is null, a
 * new-class record followed by the object's own Serialize output, or an index into one numbering
 * shared by classes and objects. Loading rebuilds that numbering in loaded_, whose slot 0 is null.
 */
#include "zave/archive.h"

#include "zave/codepage.h"

#include <cstring>

namespace zave {

namespace {

// Object tags: 0 is null and 0xFFFF starts a new class record. A word with 0x8000 set is a class
// reference. 0x7FFF escapes to a following dword, whose top bit 0x80000000 marks a class.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Upper bound on the shared class and object numbering, checked by NextIndex when storing and
// ReadObject when loading.
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;

// Strings of unknown length arrive in pieces of this size, so a length that the input does not
// hold never turns into one large allocation.
constexpr std::size_t kStringChunk = 64 * 1024;

// Builds the text for error messages about class names taken from the input. Printable ASCII other
// than quote and backslash is kept, and every other byte becomes \xHH; for example, byte 0x0A
// becomes \x0A.
std::string Quoted(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && ch != '"' && ch != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out + "\"";
}

std::string ClassName(const CRuntimeClass& runtimeClass)
{
    return std::string(runtimeClass.Name());
}

}  // namespace

// The message ends with " at byte N", where N is the offset passed in, usually where the failing
// value starts.
ArchiveError::ArchiveError(Cause cause, const std::string& what, std::uint64_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), cause_(cause), offset_(offset)
{
}

// The whole input is the window from the start, and its size is known, so CheckRemaining can bound
// lengths. With no stream_, Refill returns false once the window is used up.
CArchive::CArchive(std::string_view bytes)
    : mode_(load),
      begin_(bytes.data()),
      cur_(bytes.data()),
      end_(bytes.data() + bytes.size()),
      totalSize_(bytes.size())
{
    loaded_.emplace_back();  // index 0: the null object
}

// buffer_ holds at least 16 bytes. When loading, the window starts empty so the first read refills
// it. totalSize_ may be nullopt if the stream cannot tell its size, and then CheckRemaining checks
// nothing.
CArchive::CArchive(ByteStream& stream, Mode mode, std::size_t bufferSize)
    : mode_(mode), stream_(&stream), buffer_(std::max<std::size_t>(bufferSize, 16))
{
    if (mode_ == load) {
        begin_ = cur_ = end_ = buffer_.data();
        totalSize_ = stream.RemainingSize();
        loaded_.emplace_back();
    }
}

CArchive::~CArchive()
{
    if (mode_ == store && !closed_) {
        try {
            Flush();
        } catch (...) {
            // Nothing can be reported from a destructor; Close() is the way to see the error.
        }
    }
}

// When loading, the result is the bytes of earlier windows plus the position in the current one.
// When storing, it is the bytes passed to the stream plus those still buffered.
std::uint64_t CArchive::Offset() const
{
    if (mode_ == load) {
        return beginOffset_ + static_cast<std::uint64_t>(cur_ - begin_);
    }
    return flushed_ + used_;
}

void CArchive::RequireLoading() const
{
    if (closed_) throw std::logic_error("archive used after Close()");
    if (mode_ != load) throw std::logic_error("reading from a storing archive");
}

void CArchive::RequireStoring() const
{
    if (closed_) throw std::logic_error("archive used after Close()");
    if (mode_ != store) throw std::logic_error("writing to a loading archive");
}

void CArchive::Fail(ArchiveError::Cause cause, const std::string& what, std::uint64_t offset) const
{
    throw ArchiveError(cause, what, offset);
}

// Does nothing when the input size is unknown. min keeps remaining from wrapping below zero. For
// example, with total 100, Offset 90 and bytes 20, remaining is 10 and it fails. The error reports
// the caller's offset, the start of the value.
void CArchive::CheckRemaining(std::uint64_t bytes, const char* what, std::uint64_t offset) const
{
    if (!totalSize_) {
        return;
    }
    const std::uint64_t remaining = *totalSize_ - std::min(*totalSize_, Offset());
    if (bytes > remaining) {
        Fail(ArchiveError::Cause::badLength,
             std::string(what) + " needs " + std::to_string(bytes) + " bytes but only " +
                 std::to_string(remaining) + " remain",
             offset);
    }
}

// Counts the whole old window into beginOffset_ before replacing it, so Offset stays absolute.
// Returns false with no stream or when the stream gives zero bytes, leaving an empty window.
bool CArchive::Refill()
{
    if (!stream_) {
        return false;
    }
    beginOffset_ += static_cast<std::uint64_t>(end_ - begin_);
    const std::size_t got = stream_->Read(buffer_.data(), buffer_.size());
    begin_ = cur_ = buffer_.data();
    end_ = begin_ + std::min(got, buffer_.size());
    return got > 0;
}

// May refill the window to find out, but consumes no bytes.
bool CArchive::AtEnd()
{
    RequireLoading();
    return cur_ == end_ && !Refill();
}

void CArchive::Flush()
{
    RequireStoring();
    if (used_ > 0) {
        stream_->Write(buffer_.data(), used_);
        flushed_ += used_;
        used_ = 0;
    }
}

// closed_ is set only after Flush succeeds; if Flush throws, the destructor will try to flush
// again. After Close, every read or write throws logic_error.
void CArchive::Close()
{
    if (closed_) {
        return;
    }
    if (mode_ == store) {
        Flush();
    }
    closed_ = true;
}

// Returns fewer than size bytes only when the input ends. When the window is empty and at least a
// buffer's worth is still wanted, bytes go straight from the stream to data. For example, a
// 4096-byte buffer and 10000 wanted take one direct stream read.
std::size_t CArchive::Read(void* data, std::size_t size)
{
    RequireLoading();
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (cur_ == end_) {
            if (!stream_) {
                break;
            }
            if (size - done >= buffer_.size()) {
                // A large read goes straight from the stream to the caller.
                beginOffset_ += static_cast<std::uint64_t>(end_ - begin_);
                begin_ = cur_ = end_ = buffer_.data();
                const std::size_t got = stream_->Read(out + done, size - done);
                if (got == 0) {
                    break;
                }
                done += got;
                beginOffset_ += got;
                continue;
            }
            if (!Refill()) {
                break;
            }
        }
        const std::size_t n = std::min(size - done, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(out + done, cur_, n);
        cur_ += n;
        done += n;
    }
    return done;
}

void CArchive::ReadExact(void* data, std::size_t size)
{
    // Taken before reading so the error names where the value starts, not where the input ran out.
    const std::uint64_t offset = Offset();
    const std::size_t got = Read(data, size);
    if (got != size) {
        Fail(ArchiveError::Cause::endOfFile,
             "the archive ends " + std::to_string(size - got) + " bytes short of a value of " +
                 std::to_string(size) + " bytes",
             offset);
    }
}

void CArchive::Skip(std::uint64_t size)
{
    RequireLoading();
    const std::uint64_t offset = Offset();
    // With a known size, a skip longer than the input fails here without reading anything.
    CheckRemaining(size, "skipping", offset);
    std::uint64_t left = size;
    while (left > 0) {
        if (cur_ == end_ && !Refill()) {
            Fail(ArchiveError::Cause::endOfFile,
                 "the archive ends " + std::to_string(left) + " bytes short of " +
                     std::to_string(size) + " bytes to skip",
                 offset);
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, end_ - cur_));
        cur_ += n;
        left -= n;
    }
}

// If data does not fit, the buffer is flushed first. Data of at least a whole buffer then goes
// straight to the stream, and smaller data is copied into the now empty buffer. For example, with
// buffer 16, used 10 and size 8, it flushes and then buffers the 8 bytes.
void CArchive::Write(const void* data, std::size_t size)
{
    RequireStoring();
    if (size > buffer_.size() - used_) {
        Flush();
        if (size >= buffer_.size()) {
            stream_->Write(data, size);
            flushed_ += size;
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
}

// Converts to CP1252, then writes the shortest prefix. Under 255 bytes takes one byte. Under
// 0xFFFE takes 0xFF and a word, so 300 is 0xFF then word 300. Anything else takes 0xFF, word
// 0xFFFF and a dword. Word lengths 0xFFFE and 0xFFFF go to the dword form because ReadString
// treats those words as markers.
void CArchive::WriteString(std::string_view text)
{
    const std::string bytes = Utf8ToCp1252(text);
    const std::size_t length = bytes.size();
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    } else {
        throw std::length_error("a string of 4 GiB or more cannot be archived");
    }
    Write(bytes.data(), length);
}

// Mirrors WriteString's prefixes and rejects the wide-string marker and the dword 0xFFFFFFFF. The
// bytes are converted from CP1252 back to UTF-8.
std::string CArchive::ReadString()
{
    RequireLoading();
    const std::uint64_t offset = Offset();
    BYTE shortLength = 0;
    *this >> shortLength;
    std::uint64_t length = shortLength;
    if (shortLength == 0xFF) {
        WORD wordLength = 0;
        *this >> wordLength;
        length = wordLength;
        if (wordLength == 0xFFFE) {
            Fail(ArchiveError::Cause::badLength, "wide-character string (not used by these files)", offset);
        }
        if (wordLength == 0xFFFF) {
            DWORD longLength = 0;
            *this >> longLength;
            length = longLength;
            if (longLength == 0xFFFFFFFF) {
                Fail(ArchiveError::Cause::badLength, "string with a 64-bit length", offset);
            }
        }
    }
    CheckRemaining(length, "string", offset);
    std::string bytes;
    if (totalSize_) {
        // length has already been checked against the remaining input, so one allocation of that
        // size matches bytes that are present.
        bytes.resize(static_cast<std::size_t>(length));
        ReadExact(bytes.data(), bytes.size());
    } else {
        // With unknown input size, the string grows one kStringChunk at a time, so a bogus length
        // fails at end of input before allocating much more than was actually read.
        while (bytes.size() < length) {
            const std::size_t old = bytes.size();
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kStringChunk, length - old));
            bytes.resize(old + piece);
            if (Read(bytes.data() + old, piece) != piece) {
                Fail(ArchiveError::Cause::endOfFile,
                     "the archive ends inside a string of " + std::to_string(length) + " bytes", offset);
            }
        }
    }
    return Cp1252ToUtf8(bytes);
}

// Counts below 0xFFFF take one word. Larger counts take word 0xFFFF and then a dword; for example,
// 70000 is 0xFFFF followed by dword 70000.
void CArchive::WriteCount(std::uint64_t count)
{
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else if (count <= 0xFFFFFFFF) {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    } else {
        throw std::length_error("a count of 2^32 or more cannot be archived");
    }
}

// minElementBytes is the least each element can occupy, so the count is checked against the
// remaining input before the caller allocates. For example, count 1000 with 4 needs 4000 bytes
// left.
DWORD CArchive::ReadCount(std::uint64_t minElementBytes)
{
    RequireLoading();
    const std::uint64_t offset = Offset();
    WORD shortCount = 0;
    *this >> shortCount;
    DWORD count = shortCount;
    if (shortCount == 0xFFFF) {
        *this >> count;
    }
    CheckRemaining(static_cast<std::uint64_t>(count) * minElementBytes,
                   ("count of " + std::to_string(count) + " elements").c_str(), offset);
    return count;
}

// Classes and objects draw from this one counter, so their indices interleave in the order they
// are first written.
DWORD CArchive::NextIndex()
{
    if (mapCount_ > kMaxMapCount) {
        throw std::length_error("too many objects for one archive");
    }
    return mapCount_++;
}

// Indices below 0x7FFF fit in one word, with 0x8000 marking a class. For example, class 5 becomes
// 0x8005. Larger indices use the 0x7FFF escape and a dword, so object 40000 becomes 0x7FFF then
// 40000. A class word is at most 0xFFFE, so it never collides with the new-class tag.
void CArchive::WriteIndex(DWORD index, bool isClass)
{
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << (isClass ? (kBigClassTag | index) : index);
    }
}

// A null pointer writes tag 0, and a pointer already written becomes a reference. Otherwise the
// class must be serializable, and its runtime class must match the dynamic type, which rejects a
// subclass that did not declare its own class. The class gets its index before the object does,
// matching the order ReadObject appends to loaded_.
void CArchive::WriteObject(const CObject* object)
{
    RequireStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (auto found = storedObjects_.find(object); found != storedObjects_.end()) {
        WriteIndex(found->second, false);
        return;
    }
    const CRuntimeClass& runtimeClass = *object->GetRuntimeClass();
    if (!runtimeClass.IsSerializable()) {
        throw std::logic_error("objects of class " + ClassName(runtimeClass) + " cannot be archived");
    }
    if (runtimeClass.Type() != typeid(*object)) {
        throw std::logic_error(std::string("class ") + typeid(*object).name() +
                               " does not declare itself serializable; it would be archived as " +
                               ClassName(runtimeClass));
    }
    if (auto found = storedClasses_.find(&runtimeClass); found != storedClasses_.end()) {
        WriteIndex(found->second, true);
    } else {
        const std::string_view name = runtimeClass.Name();
        *this << kNewClassTag << runtimeClass.Schema() << static_cast<WORD>(name.size());
        Write(name.data(), name.size());
        storedClasses_.emplace(&runtimeClass, NextIndex());
    }
    // The object is registered before Serialize runs, so writing the same pointer again from
    // inside its Serialize produces a reference.
    storedObjects_.emplace(object, NextIndex());
    // Serialize is one function for both directions, so it cannot take a const object.
    const_cast<CObject*>(object)->Serialize(*this);
}

// The name length is bounded before the name is allocated, and the name must match a known class
// exactly. The schema must equal this program's schema; no other schema is read. offset is the
// position of the tag, for error messages.
const CRuntimeClass& CArchive::ReadNewClass(std::uint64_t offset)
{
    WORD schema = 0;
    WORD nameLength = 0;
    *this >> schema >> nameLength;
    if (nameLength == 0 || nameLength > kMaxClassNameLength) {
        Fail(ArchiveError::Cause::badClass,
             "class name of " + std::to_string(nameLength) + " characters", offset);
    }
    std::string name(nameLength, '\0');
    ReadExact(name.data(), name.size());
    const CRuntimeClass* runtimeClass = FindClass(name);
    if (!runtimeClass) {
        Fail(ArchiveError::Cause::badClass, "unknown class " + Quoted(name), offset);
    }
    if (schema != runtimeClass->Schema()) {
        Fail(ArchiveError::Cause::badSchema,
             "class " + ClassName(*runtimeClass) + " with schema " + std::to_string(schema) +
                 " (this program reads schema " + std::to_string(runtimeClass->Schema()) + ")",
             offset);
    }
    return *runtimeClass;
}

// A new-class tag appends a class entry to loaded_, and a class reference looks up an earlier one;
// either way a new object is then created and read. An object reference returns an already
// completed object of the required kind without reading anything more. Index 0 yields null.
std::shared_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* required)
{
    RequireLoading();
    const std::uint64_t offset = Offset();
    WORD tag = 0;
    *this >> tag;

    const CRuntimeClass* runtimeClass = nullptr;
    if (tag == kNewClassTag) {
        runtimeClass = &ReadNewClass(offset);
        if (required && !runtimeClass->IsDerivedFrom(*required)) {
            Fail(ArchiveError::Cause::badClass,
                 "object of class " + ClassName(*runtimeClass) + " where a " + ClassName(*required) +
                     " was expected",
                 offset);
        }
        if (loaded_.size() > kMaxMapCount) {
            Fail(ArchiveError::Cause::badIndex, "too many objects", offset);
        }
        // Class entries hold only the class and count as complete at once, since nothing more is
        // read for them.
        loaded_.push_back({runtimeClass, nullptr, true});
    } else {
        DWORD index = 0;
        bool isClass = false;
        if (tag == kBigObjectTag) {
            DWORD big = 0;
            *this >> big;
            isClass = (big & kBigClassTag) != 0;
            index = big & ~kBigClassTag;
        } else {
            isClass = (tag & kClassTag) != 0;
            // Clears the class bit; for example, 0x8003 is class index 3 and 0x0003 is object
            // index 3.
            index = tag & static_cast<WORD>(~kClassTag);
        }

        if (!isClass) {
            if (index == 0) {
                return nullptr;
            }
            if (index >= loaded_.size() || !loaded_[index].object) {
                Fail(ArchiveError::Cause::badIndex,
                     "reference " + std::to_string(index) + " names no object read before", offset);
            }
            const LoadEntry& entry = loaded_[index];
            if (!entry.complete) {
                Fail(ArchiveError::Cause::badIndex,
                     "reference " + std::to_string(index) + " names an object that is still being read",
                     offset);
            }
            if (required && !entry.object->IsKindOf(*required)) {
                Fail(ArchiveError::Cause::badClass,
                     "reference to an object of class " + ClassName(*entry.object->GetRuntimeClass()) +
                         " where a " + ClassName(*required) + " was expected",
                     offset);
            }
            return entry.object;
        }

        if (index >= loaded_.size() || !loaded_[index].runtimeClass) {
            Fail(ArchiveError::Cause::badIndex,
                 "class reference " + std::to_string(index) + " names no class read before", offset);
        }
        runtimeClass = loaded_[index].runtimeClass;
        if (required && !runtimeClass->IsDerivedFrom(*required)) {
            Fail(ArchiveError::Cause::badClass,
                 "object of class " + ClassName(*runtimeClass) + " where a " + ClassName(*required) +
                     " was expected",
                 offset);
        }
    }

    if (!runtimeClass->CanCreate()) {
        Fail(ArchiveError::Cause::badClass,
             "class " + ClassName(*runtimeClass) + " cannot be created", offset);
    }
    if (depth_ >= kMaxObjectDepth) {
        Fail(ArchiveError::Cause::tooDeep,
             "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep", offset);
    }
    if (loaded_.size() > kMaxMapCount) {
        Fail(ArchiveError::Cause::badIndex, "too many objects", offset);
    }
    // The object's slot is appended before Serialize, so objects nested inside it receive later
    // indices, as they did when stored. It is marked complete only after Serialize returns. depth_
    // is restored even when Serialize throws.
    std::shared_ptr<CObject> object = runtimeClass->CreateObject();
    const std::size_t slot = loaded_.size();
    loaded_.push_back({nullptr, object, false});
    ++depth_;
    try {
        object->Serialize(*this);
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
    loaded_[slot].complete = true;
    return object;
}

// Each structure is written field by field in this order, and its reader must use the same order.
CArchive& operator<<(CArchive& ar, const POINT& value) { return ar << value.x << value.y; }
CArchive& operator>>(CArchive& ar, POINT& value) { return ar >> value.x >> value.y; }
CArchive& operator<<(CArchive& ar, const SIZE& value) { return ar << value.cx << value.cy; }
CArchive& operator>>(CArchive& ar, SIZE& value) { return ar >> value.cx >> value.cy; }

CArchive& operator<<(CArchive& ar, const RECT& value)
{
    return ar << value.left << value.top << value.right << value.bottom;
}

CArchive& operator>>(CArchive& ar, RECT& value)
{
    return ar >> value.left >> value.top >> value.right >> value.bottom;
}

CArchive& operator<<(CArchive& ar, const LOGPEN& value)
{
    return ar << value.lopnStyle << value.lopnWidth << value.lopnColor;
}

CArchive& operator>>(CArchive& ar, LOGPEN& value)
{
    return ar >> value.lopnStyle >> value.lopnWidth >> value.lopnColor;
}

CArchive& operator<<(CArchive& ar, const LOGBRUSH& value)
{
    return ar << value.lbStyle << value.lbColor << value.lbHatch;
}

CArchive& operator>>(CArchive& ar, LOGBRUSH& value)
{
    return ar >> value.lbStyle >> value.lbColor >> value.lbHatch;
}

// The whole fixed-size face name array is written, bytes after the terminator included, so every
// font record has the same length.
CArchive& operator<<(CArchive& ar, const LOGFONTA& value)
{
    ar << value.lfHeight << value.lfWidth << value.lfEscapement << value.lfOrientation << value.lfWeight
       << value.lfItalic << value.lfUnderline << value.lfStrikeOut << value.lfCharSet
       << value.lfOutPrecision << value.lfClipPrecision << value.lfQuality << value.lfPitchAndFamily;
    ar.Write(value.lfFaceName, sizeof value.lfFaceName);
    return ar;
}

CArchive& operator>>(CArchive& ar, LOGFONTA& value)
{
    ar >> value.lfHeight >> value.lfWidth >> value.lfEscapement >> value.lfOrientation >> value.lfWeight >>
        value.lfItalic >> value.lfUnderline >> value.lfStrikeOut >> value.lfCharSet >>
        value.lfOutPrecision >> value.lfClipPrecision >> value.lfQuality >> value.lfPitchAndFamily;
    ar.ReadExact(value.lfFaceName, sizeof value.lfFaceName);
    return ar;
}

// ReadCount is given 1 because each string needs at least its one-byte length prefix. The reserve
// is capped by kReserveLimit so an unchecked count does not drive a large allocation. strings is
// replaced only after every element reads, so a throw leaves it unchanged.
void SerializeArray(CArchive& ar, std::vector<std::string>& strings)
{
    if (ar.IsStoring()) {
        ar.WriteCount(strings.size());
        for (const std::string& text : strings) {
            ar.WriteString(text);
        }
        return;
    }
    const DWORD count = ar.ReadCount(1);
    std::vector<std::string> read;
    read.reserve(std::min<std::size_t>(count, detail::kReserveLimit));
    for (DWORD i = 0; i < count; ++i) {
        read.push_back(ar.ReadString());
    }
    strings = std::move(read);
}

}  // namespace zave
