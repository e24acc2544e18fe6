// Damaged and hostile input: every case ends in ArchiveError with its cause and offset, whether
// the archive knows the input's size (memory) or not (a stream read a little at a time).
#include "test_classes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace archive_test;
using zave::ArchiveError;
using zave::CArchive;
using Cause = zave::ArchiveError::Cause;

namespace {

// A stream that does not tell its size, as a pipe would not.
class UnsizedStream : public zave::ByteStream {
public:
    // Forwards only Read and Write to the MemoryStream it wraps; the wrapped stream is never
    // exposed.
    explicit UnsizedStream(std::string bytes) : inner_(std::move(bytes)) {}
    std::size_t Read(void* data, std::size_t size) override { return inner_.Read(data, size); }
    void Write(const void* data, std::size_t size) override { inner_.Write(data, size); }

private:
    zave::MemoryStream inner_;
};

// A new-class record is the 0xFFFF tag, the schema as a WORD, the name length as a WORD, then the
// name; for "CTestZone" that is 6 + 9 = 15 bytes.
std::string NewClassRecord(std::string_view name, int schema = 1)
{
    return Bytes({0xFF, 0xFF, schema, 0, static_cast<int>(name.size()), 0}) + std::string(name);
}

// A CTestZone body: start 1 and end 2 as little-endian DWORDs.
const std::string kZone = Bytes({1, 0, 0, 0, 2, 0, 0, 0});
const std::string kEmptyLists = std::string(12, '\0');  // the six counts of an empty holder

// The outermost holder carries the class record and its six empty counts. Each further holder is
// its child, written as class reference 0x8001 plus its own counts, 14 bytes each, and a zero WORD
// ends the chain as the last child's null. Depth 3 gives 17 + 12 + 2 × 14 + 2 = 59 bytes.
std::string NestedHolders(int depth)
{
    std::string bytes = NewClassRecord("CTestHolder") + kEmptyLists;
    for (int i = 1; i < depth; ++i) {
        bytes += Bytes({0x01, 0x80}) + kEmptyLists;
    }
    return bytes + Bytes({0, 0});
}

using Reader = std::function<void(CArchive&)>;

const Reader kObject = [](CArchive& ar) { ar.ReadObject(); };
// Reads a valid first object, so the second read meets a reference after indexes have been handed
// out.
const Reader kTwoObjects = [](CArchive& ar) {
    ar.ReadObject();
    ar.ReadObject();
};
const Reader kHolder = [](CArchive& ar) { ar.ReadObject<CTestHolder>(); };
const Reader kString = [](CArchive& ar) { ar.ReadString(); };
const Reader kDwords = [](CArchive& ar) {
    std::vector<DWORD> values;
    zave::SerializeArray(ar, values);
};
const Reader kZones = [](CArchive& ar) {
    std::vector<std::shared_ptr<CTestZone>> zones;
    zave::SerializeArray(ar, zones);
};
// Asks to skip 10 bytes; the case feeds it only 3.
const Reader kSkip = [](CArchive& ar) { ar.Skip(10); };

// One damaged input, the read that should fail on it, and the cause and offset the ArchiveError
// must report.
struct Case {
    const char* name;
    std::string bytes;
    Reader read;
    Cause cause;
    std::uint64_t offset;
    const char* message = nullptr;  // the whole text, where it matters
};

TEST(ArchiveErrors, DamagedInputEndsInArchiveError)
{
    // Fetches CTestFixed's runtime class first; its case expects the name to be found and the
    // class then refused as not creatable, rather than reported as unknown.
    zave::RuntimeClass<CTestFixed>();
    // Offsets are where the failing record or value begins. The truncated object fails at 19,
    // after the 15-byte class record and the 4-byte start. The self-containing holder's reference
    // 2 (the class took index 1, the holder 2) sits at 17 + 2 + 2 = 21, past the empty zones count
    // and the count of one for anything. The too-deep case fails at the tag of holder
    // kMaxObjectDepth + 1.
    const Case cases[] = {
        {"empty input", "", kObject, Cause::endOfFile, 0},
        {"truncated tag", Bytes({0xFF}), kObject, Cause::endOfFile, 0},
        {"truncated class name", Bytes({0xFF, 0xFF, 1, 0, 9, 0, 'C', 'T'}), kObject, Cause::endOfFile, 6},
        {"empty class name", Bytes({0xFF, 0xFF, 1, 0, 0, 0}), kObject, Cause::badClass, 0},
        {"class name too long", NewClassRecord(std::string(64, 'A')), kObject, Cause::badClass, 0},
        {"unknown class", NewClassRecord("CNope") + kZone, kObject, Cause::badClass, 0,
         "unknown class \"CNope\" at byte 0"},
        {"unprintable class name", NewClassRecord("C\x01\""), kObject, Cause::badClass, 0,
         "unknown class \"C\\x01\\x22\" at byte 0"},
        {"wrong schema", NewClassRecord("CTestZone", 2) + kZone, kObject, Cause::badSchema, 0,
         "class CTestZone with schema 2 (this program reads schema 1) at byte 0"},
        {"class without a default constructor", NewClassRecord("CTestFixed") + Bytes({1, 0, 0, 0}), kObject,
         Cause::badClass, 0, "class CTestFixed cannot be created at byte 0"},
        {"truncated object", NewClassRecord("CTestZone") + Bytes({1, 0, 0, 0, 2}), kObject, Cause::endOfFile, 19},
        {"reference to nothing", Bytes({3, 0}), kObject, Cause::badIndex, 0},
        {"class reference to nothing", Bytes({5, 0x80}), kObject, Cause::badIndex, 0},
        {"class reference 0", Bytes({0, 0x80}), kObject, Cause::badIndex, 0},
        {"long reference to nothing", Bytes({0xFF, 0x7F, 0, 0, 1, 0}), kObject, Cause::badIndex, 0},
        {"reference that names a class", NewClassRecord("CTestZone") + kZone + Bytes({1, 0}), kTwoObjects,
         Cause::badIndex, 23},
        {"class reference that names an object", NewClassRecord("CTestZone") + kZone + Bytes({2, 0x80}),
         kTwoObjects, Cause::badIndex, 23},
        {"object that contains itself", NewClassRecord("CTestHolder") + Bytes({0, 0, 1, 0, 2, 0}), kHolder,
         Cause::badIndex, 21, "reference 2 names an object that is still being read at byte 21"},
        {"wrong class in a typed array", NewClassRecord("CTestHolder") + Bytes({1, 0}) + NewClassRecord("CTestItem"),
         kHolder, Cause::badClass, 19},
        {"wrong class demanded", NewClassRecord("CTestZone") + kZone, kHolder, Cause::badClass, 0},
        {"objects nested too deep", NestedHolders(CArchive::kMaxObjectDepth + 1), kHolder, Cause::tooDeep,
         NewClassRecord("CTestHolder").size() + 12 + (CArchive::kMaxObjectDepth - 1) * 14},
        {"string longer than the input", Bytes({5, 'a', 'b'}), kString, Cause::badLength, 0,
         "string needs 5 bytes but only 2 remain at byte 0"},
        {"huge string", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x0F, 'a'}), kString, Cause::badLength, 0},
        {"wide-character string", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0}), kString, Cause::badLength, 0},
        {"string with a 64-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), kString,
         Cause::badLength, 0},
        {"count larger than the input", Bytes({0xE8, 0x03, 1, 0, 0, 0}), kDwords, Cause::badLength, 0,
         "count of 1000 elements needs 4000 bytes but only 4 remain at byte 0"},
        {"huge long count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}), kDwords, Cause::badLength, 0},
        {"object count larger than the input", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), kZones,
         Cause::badLength, 0},
        {"skip beyond the end", Bytes({1, 2, 3}), kSkip, Cause::badLength, 0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // First pass: an archive over the bytes in memory, whose size is known up front.
            CArchive ar(c.bytes);
            try {
                c.read(ar);
                // Reaching here means the read returned without throwing.
                ADD_FAILURE() << "no error";
            } catch (const ArchiveError& e) {
                EXPECT_EQ(e.GetCause(), c.cause) << e.what();
                EXPECT_EQ(e.Offset(), c.offset) << e.what();
                if (c.message) {
                    EXPECT_STREQ(e.what(), c.message);
                }
            }
        }
        {
            // Without a known size, lengths and counts are believed only as far as bytes arrive.
            UnsizedStream stream(c.bytes);
            // A 16-byte buffer makes the longer inputs cross several refills.
            CArchive ar(stream, CArchive::load, 16);
            try {
                c.read(ar);
                ADD_FAILURE() << "no error from a stream";
            } catch (const ArchiveError& e) {
                // Causes other than badLength must match exactly, offset included; a bad length
                // may instead surface as endOfFile once the bytes run out, so only the two
                // possible causes are checked there.
                if (c.cause != Cause::badLength) {
                    EXPECT_EQ(e.GetCause(), c.cause) << e.what();
                    EXPECT_EQ(e.Offset(), c.offset) << e.what();
                } else {
                    EXPECT_TRUE(e.GetCause() == Cause::badLength || e.GetCause() == Cause::endOfFile)
                        << e.what();
                }
            }
        }
    }
}

TEST(ArchiveErrors, NestingUpToTheLimitIsRead)
{
    // Exactly kMaxObjectDepth levels must still be read, so the limit counts the outermost holder
    // and is inclusive.
    const std::string bytes = NestedHolders(CArchive::kMaxObjectDepth);
    CArchive ar(bytes);
    auto holder = ar.ReadObject<CTestHolder>();
    int depth = 0;
    // Walks the child chain, counting holders until the null that ends it.
    for (auto h = holder; h; h = h->child) ++depth;
    EXPECT_EQ(depth, CArchive::kMaxObjectDepth);
}

TEST(ArchiveErrors, AnArrayThatFailsHalfwayLeavesTheOldContent)
{
    std::vector<std::shared_ptr<CTestZone>> zones = {std::make_shared<CTestZone>(1, 1)};
    // A count of 2, one whole zone, then a second zone whose class reference 0x8001 is followed by
    // only one byte of its body.
    const std::string bytes = Bytes({2, 0}) + NewClassRecord("CTestZone") + kZone + Bytes({1, 0x80, 1});
    CArchive ar(bytes);
    EXPECT_THROW(zave::SerializeArray(ar, zones), ArchiveError);
    // The failure leaves the vector as it was, holding its one old zone rather than the first zone
    // read.
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]->start, 1u);
}

}  // namespace
