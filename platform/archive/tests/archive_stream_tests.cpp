// Archives over streams: buffered reading and writing in pieces, raw blocks, skipping, and files.
#include "test_classes.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

using namespace archive_test;
using zave::CArchive;

namespace {

// Hands out at most a few bytes per call, as a slow device or a short read would.
class TricklingStream : public zave::ByteStream {
public:
    explicit TricklingStream(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* data, std::size_t size) override
    {
        // Gives at most 3 bytes per call and 0 once all bytes are out, so any read larger than 3
        // bytes needs several calls.
        const std::size_t n = std::min({size, std::size_t{3}, bytes_.size() - pos_});
        std::memcpy(data, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    // Writes are refused; this stream is only read from.
    void Write(const void*, std::size_t) override { throw std::runtime_error("read-only"); }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

std::string Pattern(std::size_t size)
{
    // A repeatable byte sequence that changes with position, so a dropped or shifted byte shows up
    // in the comparison.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 31 + i / 251);
    }
    return bytes;
}

TEST(ArchiveStreams, SmallBuffersGiveTheSameBytesAsMemory)
{
    const std::string block = Pattern(100000);
    const std::string longText(70000, 'e');
    // The same writing steps produce both the reference bytes from Store and the output of a
    // 16-byte buffered archive; zone is written twice, the second time as a back-reference.
    auto write = [&](CArchive& ar) {
        CTestZone zone(1, 2);
        ar << DWORD{7} << longText << &zone;
        ar.Write(block.data(), block.size());  // larger than the buffer: goes straight through
        ar << "end" << &zone;
    };
    const std::string expected = Store(write);

    zave::MemoryStream stream;
    {
        CArchive ar(stream, CArchive::store, 16);
        write(ar);
        // Offset counts every byte written, including those still in the buffer before Close.
        EXPECT_EQ(ar.Offset(), expected.size());
        // Close flushes whatever remains in the buffer to the stream.
        ar.Close();
    }
    EXPECT_EQ(stream.Bytes(), expected);

    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "buffered" : "trickling");
        zave::MemoryStream memory(expected);
        TricklingStream trickle(expected);
        // The same reading steps run over a buffered memory stream and over one that hands out 3
        // bytes at a time.
        CArchive ar(kind == 0 ? static_cast<zave::ByteStream&>(memory) : trickle, CArchive::load, 16);
        DWORD seven = 0;
        std::string text;
        ar >> seven >> text;
        auto zone = ar.ReadObject<CTestZone>();
        std::string readBlock(block.size(), '\0');
        ar.ReadExact(readBlock.data(), readBlock.size());
        std::string end;
        ar >> end;
        EXPECT_EQ(ar.ReadObject<CTestZone>(), zone);
        EXPECT_EQ(seven, 7u);
        EXPECT_EQ(text, longText);
        EXPECT_EQ(readBlock, block);
        EXPECT_EQ(end, "end");
        EXPECT_EQ(ar.Offset(), expected.size());
        EXPECT_TRUE(ar.AtEnd());
        char extra = 0;
        // At the end, Read returns 0 rather than throwing.
        EXPECT_EQ(ar.Read(&extra, 1), 0u);
    }
}

TEST(ArchiveStreams, SkipPassesOverBlocksAndStopsAtTheEnd)
{
    const std::string bytes = Pattern(50000) + Bytes({0x2A, 0x00});
    zave::MemoryStream stream(bytes);
    CArchive ar(stream, CArchive::load, 64);
    // The skip far exceeds the 64-byte buffer and must land exactly on the final WORD.
    ar.Skip(50000);
    WORD value = 0;
    ar >> value;
    EXPECT_EQ(value, 0x2A);
    EXPECT_TRUE(ar.AtEnd());

    TricklingStream unsized(Pattern(10));
    CArchive short_(unsized, CArchive::load);
    // The trickling stream holds only 10 bytes, so skipping 11 fails with ArchiveError.
    EXPECT_THROW(short_.Skip(11), zave::ArchiveError);
}

TEST(ArchiveStreams, FilesAreCreatedAppendedAndRead)
{
    zave::testing::TempDir dir;
    const auto path = dir.path() / "records.dat";
    for (const char* record : {"INSERT 1", "INSERT 2 ção"}) {
        // Append mode creates the file on the first pass and adds to it on the second.
        zave::FileStream file(path, zave::FileStream::Mode::append);
        CArchive ar(file, CArchive::store);
        ar << record;
        // The archive is closed, flushing its buffer, before the file it writes to.
        ar.Close();
        file.Close();
    }
    {
        zave::FileStream file(path, zave::FileStream::Mode::read);
        // "INSERT 1" is 1 length byte plus 8; "INSERT 2 ção" is 1 plus 12 code-page bytes, one
        // fewer than in UTF-8.
        EXPECT_EQ(file.RemainingSize(), 9u + 13u);
        CArchive ar(file, CArchive::load);
        std::vector<std::string> records;
        while (!ar.AtEnd()) {
            // Records are read until the file is used up, each a length-prefixed string.
            records.push_back(ar.ReadString());
        }
        EXPECT_EQ(records, (std::vector<std::string>{"INSERT 1", "INSERT 2 ção"}));
    }
    {
        zave::FileStream file(path, zave::FileStream::Mode::create);  // empties it
        CArchive ar(file, CArchive::store);
        ar << WORD{1};
    }  // flushed by the destructor
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), Bytes({1, 0}));

    try {
        zave::FileStream missing(dir.path() / "missing.dat", zave::FileStream::Mode::read);
        FAIL() << "a missing file opened";
    } catch (const std::system_error& e) {
        // A missing file throws std::system_error carrying the OS error, with the path in its
        // message.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos);
    }
}

TEST(ArchiveStreams, AFileReadsItsCountsAgainstItsSize)
{
    zave::testing::TempDir dir;
    const auto path = dir.path() / "short.dat";
    {
        std::ofstream out(path, std::ios::binary);
        out << Bytes({0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 1, 2});  // 256 MiB of DWORDs claimed
    }
    zave::FileStream file(path, zave::FileStream::Mode::read);
    CArchive ar(file, CArchive::load);
    std::vector<DWORD> values;
    try {
        // The file knows its size, so the count is refused as badLength against the 2 bytes left,
        // rather than running into endOfFile.
        zave::SerializeArray(ar, values);
        FAIL() << "the count was believed";
    } catch (const zave::ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), zave::ArchiveError::Cause::badLength);
    }
}

}  // namespace
