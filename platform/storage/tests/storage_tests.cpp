/*
 * GoogleTest checks of zave::storage compound files, each test in a fixture with its own temporary
 * directory. Files are written through CompoundFile::Create, Storage and Stream, committed, then
 * reopened with CompoundFile::Open and read back; patterns from Pattern and the hand-made layout
 * from compound_fixture let every read be compared exactly. The tests pin the rules the library
 * keeps: one stream written at a time, names of at most 31 characters that are unique regardless
 * of case, nothing on disk before Commit, and an Error, never a crash, for misuse and for foreign,
 * truncated or damaged files.
 */
#include "zave/storage.h"

#include "compound_fixture.h"
#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace zave::storage;

namespace {

std::string ReadFile(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

void WriteFile(const fs::path& file, std::string_view bytes)
{
    // Truncating matters because tests rewrite cut.cfb and bad.cfb many times with different
    // lengths.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // Byte i = (i * 31 + seed) % 253, e.g. seed 1 and i = 10 give 58; the 253-byte period does not
    // divide 512 and each seed shifts it, so bytes from a wrong sector or a wrong stream differ.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) % 253);
    return bytes;
}

void WriteStream(Storage& storage, std::string_view name, std::string_view bytes)
{
    Stream stream = storage.CreateStream(name);
    stream.Write(bytes.data(), bytes.size());
    // Closing at once lets the next CreateStream go ahead, since only one stream may be open for
    // writing.
    stream.Close();
}

std::string ReadStream(const Storage& storage, std::string_view name)
{
    Stream stream = storage.OpenStream(name);
    std::string bytes(stream.Size(), '\0');
    // Size sets the buffer, so one full read plus an empty read at the end prove the stream holds
    // exactly Size bytes.
    EXPECT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
    char extra = 0;
    EXPECT_EQ(stream.Read(&extra, 1), 0u);
    return bytes;
}

// A "Contents" stream of the given size and a sub-storage with a small stream of its own.
void WriteSmallStudy(const fs::path& path, std::size_t contentsSize)
{
    CompoundFile file = CompoundFile::Create(path);
    Storage root = file.Root();
    WriteStream(root, "Contents", Pattern(contentsSize, 6));
    Storage sub = root.CreateStorage("Embedding 1");
    WriteStream(sub, "Contents", Pattern(100, 7));
    file.Commit();
}

// Reads every stream of every storage to its end, as a reader of an unknown file would.
void ReadEverything(const Storage& storage)
{
    for (const Entry& entry : storage.Entries()) {
        if (entry.kind == EntryKind::Storage) {
            ReadEverything(storage.OpenStorage(entry.name));
            continue;
        }
        Stream stream = storage.OpenStream(entry.name);
        char buffer[1000];
        // 1000 is not a multiple of 512, so successive reads start inside sectors.
        while (stream.Read(buffer, sizeof buffer) > 0) {
        }
    }
}

class StorageTest : public ::testing::Test {
protected:
    fs::path File(const char* name) const { return dir_.path() / name; }
    zave::testing::TempDir dir_;
};

}  // namespace

TEST_F(StorageTest, StreamsAndSubStoragesRoundTrip)
{
    // Sizes around the 4096-byte line below which streams live in the file's mini stream.
    const std::string contents = Pattern(5000, 1);
    // 10 and 4095 lie below the line, 4096 and 5000 on or above it, so both ways of storing a
    // stream and their boundary are read back.
    const std::string small = Pattern(10, 2);
    const std::string edge = Pattern(4095, 3);
    const std::string exact = Pattern(4096, 4);
    {
        CompoundFile file = CompoundFile::Create(File("study.vrx"));
        Storage root = file.Root();
        WriteStream(root, "Contents", contents);
        Storage first = root.CreateStorage("Embedding 1");
        WriteStream(first, "Contents", small);
        Storage nested = first.CreateStorage("Embedding 2");
        WriteStream(nested, "Edge", edge);
        WriteStream(nested, "Exact", exact);
        WriteStream(root, "Empty", "");
        // Left empty; it is read back below as a storage with no entries.
        Storage empty = root.CreateStorage("Embedding 3");
        ASSERT_EQ(root.Entries().size(), 4u);
        // Four entries: Contents, Embedding 1, Empty and Embedding 3; entry 0 is the first
        // created, Contents with 5000 bytes.
        EXPECT_EQ(root.Entries()[0].size, 5000u);
        file.Commit();
    }

    CompoundFile file = CompoundFile::Open(File("study.vrx"));
    EXPECT_FALSE(file.IsWriting());
    Storage root = file.Root();
    std::vector<std::pair<std::string, EntryKind>> names;
    for (const Entry& entry : root.Entries())
        names.emplace_back(entry.name, entry.kind);
    EXPECT_EQ(names.size(), 4u);
    // Find gives a result that tests false for a missing name, so it is dereferenced only where
    // the name exists.
    EXPECT_EQ(root.Find("Contents")->size, 5000u);
    EXPECT_EQ(root.Find("Embedding 1")->kind, EntryKind::Storage);
    EXPECT_EQ(root.Find("Empty")->size, 0u);
    EXPECT_FALSE(root.Find("Missing"));

    EXPECT_EQ(ReadStream(root, "Contents"), contents);
    EXPECT_EQ(ReadStream(root, "Empty"), "");
    Storage first = root.OpenStorage("Embedding 1");
    EXPECT_EQ(ReadStream(first, "Contents"), small);
    Storage nested = first.OpenStorage("Embedding 2");
    EXPECT_EQ(ReadStream(nested, "Edge"), edge);
    EXPECT_EQ(ReadStream(nested, "Exact"), exact);
    EXPECT_TRUE(root.OpenStorage("Embedding 3").Entries().empty());

    // Streams being read may seek anywhere inside.
    Stream stream = root.OpenStream("Contents");
    EXPECT_EQ(stream.Seek(4990), 4990u);
    char tail[20] = {};
    // 20 bytes asked for at 4990 of 5000 yield the 10 that remain.
    EXPECT_EQ(stream.Read(tail, sizeof tail), 10u);
    EXPECT_EQ(std::string(tail, 10), contents.substr(4990));
    // -5000 from the end of 5000 bytes lands on 0, then 7 forward gives 7; 5001 lies past the end
    // and throws.
    EXPECT_EQ(stream.Seek(-5000, SeekOrigin::End), 0u);
    EXPECT_EQ(stream.Seek(7, SeekOrigin::Current), 7u);
    EXPECT_EQ(stream.Tell(), 7u);
    EXPECT_THROW(stream.Seek(5001), Error);
}

TEST_F(StorageTest, WrittenFileHasTheCompoundFileHeader)
{
    CompoundFile file = CompoundFile::Create(File("a.cfb"));
    Storage root = file.Root();
    WriteStream(root, "Contents", "x");
    file.Commit();
    const std::string bytes = ReadFile(File("a.cfb"));
    // At least the 512-byte header and one sector.
    ASSERT_GE(bytes.size(), 1024u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Bytes 26 to 31: major version 3, byte order mark 0xFFFE and sector shift 9, that is 2^9 =
    // 512-byte sectors.
    EXPECT_EQ(bytes.substr(26, 6), std::string("\x03\x00\xFE\xFF\x09\x00", 6));  // v3, little-endian, 512
    // The name as UTF-16LE with its terminating zero unit, 9 units = 18 bytes, must appear
    // somewhere in the file.
    const std::string utf16Name("C\0o\0n\0t\0e\0n\0t\0s\0\0\0", 18);
    EXPECT_NE(bytes.find(utf16Name), std::string::npos);
}

TEST_F(StorageTest, ReadsAFileLaidOutByAnotherWriter)
{
    WriteFile(File("hand.cfb"), zave::storage::testing::HandMadeCompoundFile());
    CompoundFile file = CompoundFile::Open(File("hand.cfb"));
    Storage root = file.Root();
    const auto entries = root.Entries();
    // Only "Contents" and "Embedding 1" are listed: neither the root itself nor the unused fourth
    // directory slot counts as an entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(root.Find("Contents")->kind, EntryKind::Stream);
    EXPECT_EQ(root.Find("Embedding 1")->kind, EntryKind::Storage);
    EXPECT_EQ(ReadStream(root, "Contents"), zave::storage::testing::HandMadeContents());
    EXPECT_TRUE(root.OpenStorage("Embedding 1").Entries().empty());
}

TEST_F(StorageTest, LargeStreamIsWrittenAndReadInChunks)
{
    // The signal of a study of several hours.
    constexpr std::uint64_t kSize = 300ull << 20;
    constexpr std::size_t kChunk = 1 << 20;
    // 131,072 words of 8 bytes make one 1 MiB chunk.
    std::vector<std::uint64_t> words(kChunk / 8);
    {
        CompoundFile file = CompoundFile::Create(File("big.vrx"));
        Storage root = file.Root();
        Stream stream = root.CreateStream("Contents");
        for (std::uint64_t offset = 0; offset < kSize; offset += kChunk) {
            for (std::size_t i = 0; i < words.size(); ++i)
                words[i] = offset + 8 * i;  // every word holds its own offset
            stream.Write(words.data(), kChunk);
        }
        EXPECT_EQ(stream.Size(), kSize);
        stream.Close();
        // Written after the big stream is closed, so its data follows 300 MiB and must still be
        // found.
        WriteStream(root, "After", "tail");
        file.Commit();
    }

    CompoundFile file = CompoundFile::Open(File("big.vrx"));
    Storage root = file.Root();
    Stream stream = root.OpenStream("Contents");
    ASSERT_EQ(stream.Size(), kSize);
    // An odd chunk size so reads straddle sectors.
    std::vector<std::uint64_t> buffer((kChunk + 8 * 13) / 8);
    std::uint64_t offset = 0;
    // Counting mismatches keeps one expectation instead of one per word, of which there are
    // 39,321,600.
    std::uint64_t mismatches = 0;
    // The buffer is 131,085 words = 1,048,680 bytes, 104 past a multiple of 512; if each read
    // fills it, 299 full reads and a last one of 1,017,480 bytes cover the stream.
    while (std::size_t n = stream.Read(buffer.data(), buffer.size() * 8)) {
        // A read that ended mid-word would misalign every later comparison.
        ASSERT_EQ(n % 8, 0u);
        for (std::size_t i = 0; i < n / 8; ++i)
            mismatches += buffer[i] != offset + 8 * i;
        offset += n;
    }
    EXPECT_EQ(offset, kSize);
    EXPECT_EQ(mismatches, 0u);
    stream.Seek(static_cast<std::int64_t>(kSize / 2 + 8));
    std::uint64_t word = 0;
    ASSERT_EQ(stream.Read(&word, 8), 8u);
    // The word at byte 157,286,408 holds that offset.
    EXPECT_EQ(word, kSize / 2 + 8);
    EXPECT_EQ(ReadStream(root, "After"), "tail");
}

TEST_F(StorageTest, RefusesNamesTheFormatCannotHold)
{
    // The limit is 31 characters whatever their UTF-8 length, as the accented names show.
    const std::string longest(31, 'n');
    std::string accentedLongest;  // 31 characters, 62 bytes of UTF-8
    for (int i = 0; i < 31; ++i)
        accentedLongest += "\xC3\xA9";
    struct Case {
        const char* what;
        std::string name;
    };
    // Each case must be refused both as a stream and as a storage; duplicates are compared without
    // regard to case and across both kinds of entry.
    const Case refused[] = {
        {"empty", ""},
        {"32 characters", longest + "n"},
        {"32 accented characters", accentedLongest + "\xC3\xA9"},
        {"slash", "a/b"},
        {"backslash", "a\\b"},
        {"colon", "a:b"},
        {"exclamation mark", "a!b"},
        {"bad UTF-8", "a\xFF"},
        {"duplicate", "Contents"},
        {"duplicate in other case", "CONTENTS"},
        {"duplicate of a storage", "embedding 1"},
    };

    {
        CompoundFile file = CompoundFile::Create(File("names.cfb"));
        Storage root = file.Root();
        WriteStream(root, "Contents", "body");
        root.CreateStorage("Embedding 1");
        for (const Case& c : refused) {
            EXPECT_THROW(root.CreateStream(c.name), Error) << c.what;
            EXPECT_THROW(root.CreateStorage(c.name), Error) << c.what;
        }
        WriteStream(root, longest, "31");
        WriteStream(root, accentedLongest, "62 bytes");
        // The same name may stand again in another storage.
        Storage other = root.CreateStorage("Other");
        WriteStream(other, "Contents", "inner");
        file.Commit();
    }

    CompoundFile file = CompoundFile::Open(File("names.cfb"));
    Storage root = file.Root();
    // Contents, Embedding 1, the two longest names and Other: no refused name left an entry
    // behind.
    EXPECT_EQ(root.Entries().size(), 5u);
    EXPECT_EQ(ReadStream(root, "Contents"), "body");
    EXPECT_EQ(ReadStream(root, longest), "31");
    EXPECT_EQ(ReadStream(root, accentedLongest), "62 bytes");
    EXPECT_EQ(ReadStream(root.OpenStorage("Other"), "Contents"), "inner");
}

TEST_F(StorageTest, OneStreamAtATimeIsWritten)
{
    CompoundFile file = CompoundFile::Create(File("one.cfb"));
    Storage root = file.Root();
    Stream first = root.CreateStream("First");
    first.Write("1", 1);
    // While "First" is open for writing no other stream can be created, in this storage or in a
    // sub-storage.
    EXPECT_THROW(root.CreateStream("Second"), Error);
    Storage sub = root.CreateStorage("Sub");  // storages hold no data of their own
    EXPECT_THROW(sub.CreateStream("Second"), Error);
    first.Close();
    // A closed stream takes no more writes.
    EXPECT_THROW(first.Write("1", 1), Error);
    {
        Stream second = sub.CreateStream("Second");
        second.Write("22", 2);
    }  // dropping a stream closes it
    Stream third = root.CreateStream("Third");
    third.Write("333", 3);
    file.Commit();  // closes "Third"
    EXPECT_THROW(third.Write("3", 1), Error);
    // After Commit the file takes no new streams.
    EXPECT_THROW(root.CreateStream("Fourth"), Error);

    CompoundFile read = CompoundFile::Open(File("one.cfb"));
    EXPECT_EQ(ReadStream(read.Root(), "First"), "1");
    EXPECT_EQ(ReadStream(read.Root().OpenStorage("Sub"), "Second"), "22");
    EXPECT_EQ(ReadStream(read.Root(), "Third"), "333");
}

TEST_F(StorageTest, UncommittedFileLeavesTheOldFileInPlace)
{
    {
        CompoundFile file = CompoundFile::Create(File("keep.cfb"));
        Storage root = file.Root();
        WriteStream(root, "Contents", "old");
        file.Commit();
    }
    const std::string old = ReadFile(File("keep.cfb"));
    {
        CompoundFile file = CompoundFile::Create(File("keep.cfb"));
        Storage root = file.Root();
        WriteStream(root, "Contents", Pattern(100000, 5));
    }  // not committed
    {
        CompoundFile file = CompoundFile::Create(File("keep.cfb"));
        Storage root = file.Root();
        WriteStream(root, "Contents", "new");
        file.Close();  // nor here
    }
    // Neither uncommitted attempt touched the old bytes or left another file in the directory.
    EXPECT_EQ(ReadFile(File("keep.cfb")), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);

    CompoundFile never = CompoundFile::Create(File("never.cfb"));
    never.Close();
    // A file never committed never appears on disk.
    EXPECT_FALSE(fs::exists(File("never.cfb")));
}

TEST_F(StorageTest, WrongUseOfAFileThrows)
{
    {
        CompoundFile file = CompoundFile::Create(File("use.cfb"));
        Storage root = file.Root();
        WriteStream(root, "Contents", "abc");
        root.CreateStorage("Embedding 1");
        EXPECT_THROW(root.OpenStream("Contents"), Error);  // written, not read
        file.Commit();
        // Commit works once; afterwards the file gives no Root either.
        EXPECT_THROW(file.Commit(), Error);
        EXPECT_THROW(file.Root(), Error);
    }
    CompoundFile file = CompoundFile::Open(File("use.cfb"));
    Storage root = file.Root();
    EXPECT_THROW(root.OpenStream("Missing"), Error);
    EXPECT_THROW(root.OpenStream("Embedding 1"), Error);
    EXPECT_THROW(root.OpenStorage("Contents"), Error);
    // A file opened for reading refuses creation, commit and writes.
    EXPECT_THROW(root.CreateStream("New"), Error);
    EXPECT_THROW(file.Commit(), Error);
    Stream stream = root.OpenStream("Contents");
    EXPECT_THROW(stream.Write("x", 1), Error);
    file.Close();
    char c = 0;
    // Closing the file ends its open streams and storages too.
    EXPECT_THROW(stream.Read(&c, 1), Error);
    EXPECT_THROW(root.Entries(), Error);
    // A default-constructed Stream belongs to no file and throws on use.
    EXPECT_THROW(Stream().Read(&c, 1), Error);
}

TEST_F(StorageTest, FilesThatAreNotCompoundFilesGiveErrors)
{
    WriteFile(File("text.txt"), "Just some text, not a compound file at all.\n");
    WriteFile(File("empty.cfb"), "");
    fs::create_directory(File("folder.cfb"));
    // A text file, an empty file, a directory and a missing path must each fail to open.
    for (const char* name : {"text.txt", "empty.cfb", "folder.cfb", "missing.cfb"}) {
        try {
            CompoundFile::Open(File(name));
            ADD_FAILURE() << name << " opened";
        } catch (const Error& e) {
            // The error message must name the file.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // Create fails at once when the folder does not exist.
    EXPECT_THROW(CompoundFile::Create(dir_.path() / "no-such-folder" / "x.cfb"), Error);
}

TEST_F(StorageTest, TruncatedFilesGiveErrors)
{
    const std::string handMade = zave::storage::testing::HandMadeCompoundFile();
    // 20,000 bytes of Contents, above the 4096 line, so this stream lies in regular sectors.
    WriteSmallStudy(File("written.cfb"), 20000);
    const std::string written = ReadFile(File("written.cfb"));

    struct Case {
        const std::string* bytes;
        std::size_t keep;
    };
    // Hand-made cuts fall inside the header (100, 511), right after it (512), after the FAT
    // (1024), after the directory (1536), inside the Contents sectors (3000) and one byte short of
    // the end.
    const Case cases[] = {
        {&handMade, 100},  {&handMade, 511},  {&handMade, 512},  {&handMade, 1024},
        {&handMade, 1536}, {&handMade, 3000}, {&handMade, handMade.size() - 1},
        {&written, 512},   {&written, written.size() / 2}, {&written, written.size() - 1},
    };
    for (const Case& c : cases) {
        WriteFile(File("cut.cfb"), std::string_view(*c.bytes).substr(0, c.keep));
        // Open stands inside EXPECT_THROW, so the error may come from opening or from any later
        // read.
        EXPECT_THROW(ReadEverything(CompoundFile::Open(File("cut.cfb")).Root()), Error)
            << (c.bytes == &handMade ? "hand-made" : "written") << " file cut to " << c.keep << " bytes";
    }
}

TEST_F(StorageTest, DamagedBytesNeverCrashTheReader)
{
    constexpr std::size_t kContents = 6000;
    WriteSmallStudy(File("small.cfb"), kContents);
    const std::string good = ReadFile(File("small.cfb"));
    // Every byte of the header, and of what follows the "Contents" sectors: the mini stream,
    // the allocation tables and the directory.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < 512; ++i)
        offsets.push_back(i);
    // Contents takes (6000 + 511) / 512 = 12 sectors after the 512-byte header, so damage starts
    // at byte 6656.
    for (std::size_t i = 512 + (kContents + 511) / 512 * 512; i < good.size(); ++i)
        offsets.push_back(i);
    int errors = 0;
    for (std::size_t at : offsets) {
        for (unsigned char value : {0x00, 0x7F, 0xFF}) {
            std::string bad = good;
            // Writing a byte's own value would change nothing, so that case is skipped.
            if (static_cast<unsigned char>(bad[at]) == value)
                continue;
            bad[at] = static_cast<char>(value);
            WriteFile(File("bad.cfb"), bad);
            // Only Error is caught; any other exception escapes and fails the test, and a crash
            // ends it.
            try {
                ReadEverything(CompoundFile::Open(File("bad.cfb")).Root());
            } catch (const Error&) {
                ++errors;
            }
        }
    }
    // At least one damaged copy must be noticed, so the reader does check what it reads.
    EXPECT_GT(errors, 0);
}
