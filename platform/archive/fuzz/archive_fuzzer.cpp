// libFuzzer target for the archive reader. The first two bytes choose how the rest is read:
// from memory (size known) or from a stream that hides its size and hands out small pieces,
// and which kinds of values to read. Anything but ArchiveError escaping, a crash, a leak or an
// oversized allocation is a finding. Whatever reads without error must write back to bytes
// that read and write again to the same bytes.
#include "zave/archive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

class FuzzLeaf : public zave::Serial<FuzzLeaf> {
public:
    static constexpr std::string_view kClassName = "FuzzLeaf";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << value << text << ratio;
        } else {
            ar >> value >> text >> ratio;
        }
    }

    DWORD value = 0;
    std::string text;
    double ratio = 0;
};

class FuzzShape : public zave::Serial<FuzzShape, FuzzLeaf> {
public:
    static constexpr std::string_view kClassName = "FuzzShape";
    static constexpr WORD kSchema = 2;

    void Serialize(zave::CArchive& ar) override
    {
        FuzzLeaf::Serialize(ar);
        zave::SerializeArray(ar, points);
        zave::SerializeArray(ar, shorts);
        if (ar.IsStoring()) {
            ar << rect << pen << brush << font;
        } else {
            ar >> rect >> pen >> brush >> font;
        }
    }

    std::vector<POINT> points;
    std::vector<SHORT> shorts;
    RECT rect;
    LOGPEN pen;
    LOGBRUSH brush;
    LOGFONTA font;
};

class FuzzHolder : public zave::Serial<FuzzHolder> {
public:
    static constexpr std::string_view kClassName = "FuzzHolder";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override
    {
        zave::SerializeArray(ar, leaves);
        zave::SerializeArray(ar, anything);
        zave::SerializeList(ar, list);
        zave::SerializeArray(ar, strings);
        zave::SerializeArray(ar, words);
        zave::SerializeArray(ar, dwords);
        if (ar.IsStoring()) {
            ar << child << other << name;
        } else {
            ar >> child >> other >> name;
        }
    }

    std::vector<std::shared_ptr<FuzzLeaf>> leaves;
    std::vector<std::shared_ptr<zave::CObject>> anything;
    std::list<std::shared_ptr<FuzzLeaf>> list;
    std::vector<std::string> strings;
    std::vector<WORD> words;
    std::vector<DWORD> dwords;
    std::shared_ptr<FuzzHolder> child;
    std::shared_ptr<zave::CObject> other;
    std::string name;
};

// Registered but never creatable.
class FuzzFixed : public zave::Serial<FuzzFixed> {
public:
    static constexpr std::string_view kClassName = "FuzzFixed";
    static constexpr WORD kSchema = 1;
    explicit FuzzFixed(int) {}
};

class UnsizedStream : public zave::ByteStream {
public:
    UnsizedStream(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece)
    {
    }
    std::size_t Read(void* out, std::size_t size) override
    {
        const std::size_t n = std::min({size, piece_, size_ - pos_});
        if (n > 0) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    void Write(const void*, std::size_t) override { std::abort(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t piece_;
};

// One value of each kind the reader may be asked for, kept for writing back.
struct Values {
    std::vector<std::shared_ptr<zave::CObject>> objects;
    std::vector<std::string> strings;
};

// Read i asks for kind (kinds + i * (kinds >> 4)) % 5: one kind throughout when kinds < 16.
void ReadAll(zave::CArchive& ar, unsigned kinds, Values& values)
{
    for (unsigned i = 0; !ar.AtEnd(); ++i) {
        switch ((kinds + i * (kinds >> 4)) % 5) {
        case 0: values.objects.push_back(ar.ReadObject()); break;
        case 1: values.objects.push_back(ar.ReadObject<FuzzLeaf>()); break;
        case 2: values.objects.push_back(ar.ReadObject<FuzzHolder>()); break;
        case 3: {
            std::vector<std::shared_ptr<zave::CObject>> array;
            zave::SerializeArray(ar, array);
            values.objects.insert(values.objects.end(), array.begin(), array.end());
            break;
        }
        default: values.strings.push_back(ar.ReadString()); break;
        }
    }
}

std::string WriteAll(const Values& values)
{
    zave::MemoryStream stream;
    zave::CArchive ar(stream, zave::CArchive::store);
    ar.WriteCount(values.objects.size());
    for (const auto& object : values.objects) {
        ar << object;
    }
    ar.WriteCount(values.strings.size());
    for (const std::string& text : values.strings) {
        ar << text;
    }
    ar.Close();
    return stream.TakeBytes();
}

Values ReadBack(const std::string& bytes)
{
    Values values;
    zave::CArchive ar(bytes);
    const DWORD count = ar.ReadCount(2);
    for (DWORD i = 0; i < count; ++i) {
        values.objects.push_back(ar.ReadObject());
    }
    zave::SerializeArray(ar, values.strings);
    if (!ar.AtEnd()) std::abort();
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes choose the source and the reads: options 0x80 a stream without a size handing
    // out 1 + (options & 0x0F) bytes a call through a buffer of 16 + (options & 0x30) bytes,
    // otherwise memory; kinds as in ReadAll.
    if (size < 2) {
        return 0;
    }
    zave::RuntimeClass<FuzzFixed>();
    const std::uint8_t options = data[0];
    const std::uint8_t kinds = data[1];
    data += 2;
    size -= 2;

    Values values;
    try {
        if (options & 0x80) {
            UnsizedStream stream(data, size, 1 + (options & 0x0F));
            zave::CArchive ar(stream, zave::CArchive::load, 16 + (options & 0x30));
            ReadAll(ar, kinds, values);
        } else {
            zave::CArchive ar(std::string_view(reinterpret_cast<const char*>(data), size));
            ReadAll(ar, kinds, values);
        }
    } catch (const zave::ArchiveError& e) {
        if (std::getenv("ZAVE_FUZZ_VERBOSE")) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        return 0;
    }

    // What was read must survive a round trip unchanged; a failure here aborts the run.
    const std::string first = WriteAll(values);
    const std::string second = WriteAll(ReadBack(first));
    if (first != second) {
        std::abort();
    }
    return 0;
}
