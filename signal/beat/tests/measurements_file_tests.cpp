// The measurements file against bytes laid out by hand: what is written, what is read back,
// a longer old file's tail, and files that cannot hold the records they name.
#include "zave/signal/measurements_file.h"
#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace quenvar::beatPoints;
using zave::scan::MeasurementsRead;
using zave::scan::MeasurementsWrite;
namespace fs = std::filesystem;

// Little-endian fields appended one by one.
struct Bytes {
    // Bytes are kept in file order; U32 stores the least significant byte first, so 0x01020304 is
    // appended as 04 03 02 01.
    std::string data;
    Bytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The low byte goes first, then the high byte; 0xFFFE is how the value -2 appears as a 16-bit
    // word.
    Bytes& U16(std::uint16_t v)
    {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>(v >> 8));
        return *this;
    }
};

// Two records: the first with R found in lead 0 and T end in lead 14, the second with nothing.
CBeatPointsList TwoRecords()
{
    CBeatPointsList records;
    records.push_back(std::make_unique<CBeatPoints>(0x01020304, 0x01020000, 0x01030000));
    records.back()->SetPoint(0, kR, 0x01020304, 1280);
    records.back()->SetPoint(14, kTEnd, 0x01020304 + 320, -2);
    records.push_back(std::make_unique<CBeatPoints>(5000, 4200, 5800));
    return records;
}

// The expected layout is a 4-byte record count, then for each record its R, previous R and next R
// as 32-bit words, followed by 15 leads of 14 points, each point an offset word and a value word:
// 12 + 15 * 14 * 4 = 852 bytes.
std::string TwoRecordsBytes()
{
    Bytes b;
    b.U32(2);
    b.U32(0x01020304).U32(0x01020000).U32(0x01030000);
    for (int lead = 0; lead < 15; ++lead)
        for (int point = 0; point < 14; ++point) {
            // Point 6 is where the R set in TwoRecords lands, at offset 0 because it sits on the
            // record's own R. Point 13 is the T end, 320 frames later. Every point left unset is
            // written as offset 30000 with value 0.
            if (lead == 0 && point == 6)
                b.U16(0).U16(1280);
            else if (lead == 14 && point == 13)
                b.U16(320).U16(0xFFFE);
            else
                b.U16(30000).U16(0);
        }
    b.U32(5000).U32(4200).U32(5800);
    for (int i = 0; i < 15 * 14; ++i)
        b.U16(30000).U16(0);
    return b.data;
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectSameRecords(const CBeatPointsList& a, const CBeatPointsList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(*a[i] == *b[i]) << "record " << i;
}

TEST(MeasurementsFile, WritesTheCountThen852BytesARecord)
{
    // Encoding only builds the bytes and writes nothing, so this test needs no file.
    const std::string bytes = zave::scan::EncodeMeasurements(TwoRecords());
    EXPECT_EQ(CBeatPoints::kArchiveBytes, 852u);
    ASSERT_EQ(bytes.size(), 4u + 2 * 852);
    EXPECT_EQ(bytes, TwoRecordsBytes());
    // An empty list still writes its count, a zero word and nothing after it.
    EXPECT_EQ(zave::scan::EncodeMeasurements({}), std::string("\0\0\0\0", 4));
}

TEST(MeasurementsFile, ReadsTheRecordsBackWithNotFoundPointsKept)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "00000007";
    WriteBytes(file, TwoRecordsBytes());
    CBeatPointsList records;
    // The file name follows the eight-digit study id form that MeasurementsFilePath builds.
    ASSERT_EQ(zave::scan::ReadMeasurementsFile(file, records), MeasurementsRead::read);
    ExpectSameRecords(records, TwoRecords());
    EXPECT_EQ(records[0]->GetOffset(0, kR), 0);
    EXPECT_EQ(records[0]->GetValue(0, kR), 1280);
    EXPECT_EQ(records[0]->GetOffset(14, kTEnd), 320);
    EXPECT_EQ(records[0]->GetValue(14, kTEnd), -2);
    // A point that was never set reads back as kNotFound, so the 30000 offset is taken to mean not
    // found.
    EXPECT_EQ(records[0]->GetOffset(0, kPOnset), kNotFound);
    EXPECT_EQ(records[1]->GetPrevR(), 4200u);
    EXPECT_EQ(records[1]->GetNextR(), 5800u);
}

// The first save writes three records. The second save writes one record over the same file and
// does not shorten it.
TEST(MeasurementsFile, ASaveOverALongerFileKeepsItsTailAndReadingTakesTheCountedRecords)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "00000007";
    CBeatPointsList three = TwoRecords();
    three.push_back(std::make_unique<CBeatPoints>(9000, 8000, 9900));
    const std::string before = zave::scan::EncodeMeasurements(three);
    ASSERT_EQ(zave::scan::WriteMeasurementsFile(file, before), MeasurementsWrite::written);

    CBeatPointsList one;
    one.push_back(std::make_unique<CBeatPoints>(1234, 1000, 1500));
    one.back()->SetPoint(3, kJ, 1284, 1100);
    ASSERT_EQ(zave::scan::WriteMeasurementsFile(file, zave::scan::EncodeMeasurements(one)),
              MeasurementsWrite::written);

    const std::string bytes = ReadBytes(file);
    // The file keeps its length of three records, because the shorter save only overwrote the
    // front.
    ASSERT_EQ(bytes.size(), 4u + 3 * 852);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\1\0\0\0", 4));
    // Only the count and the first record change; the second and third old records stay byte for
    // byte.
    EXPECT_EQ(bytes.substr(4 + 852), before.substr(4 + 852)) << "the old tail stays";
    CBeatPointsList read;
    ASSERT_EQ(zave::scan::ReadMeasurementsFile(file, read), MeasurementsRead::read);
    // Reading stops at the count, so the two leftover records are ignored.
    ExpectSameRecords(read, one);
}

TEST(MeasurementsFile, RejectsAFileThatCannotHoldTheRecordsItNames)
{
    const std::string good = TwoRecordsBytes();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case names more records than its bytes can hold. For example, "count of two, one
    // record" has 4 + 852 bytes where 4 + 2 * 852 are needed.
    const Case cases[] = {
        {"empty", ""},
        {"count cut short", std::string("\2\0", 2)},
        {"second record one byte short", good.substr(0, good.size() - 1)},
        {"count of two, one record", good.substr(0, 4 + 852)},
        {"count 0xFFFFFFFF", Bytes{}.U32(0xFFFFFFFF).data + good.substr(4)},
    };
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "00000007";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.bytes);
        // The list starts full so the check below shows that a damaged read leaves it empty rather
        // than keeping stale records.
        CBeatPointsList records = TwoRecords();
        std::string error;
        EXPECT_EQ(zave::scan::ReadMeasurementsFile(file, records, &error), MeasurementsRead::damaged);
        EXPECT_TRUE(records.empty());
        EXPECT_FALSE(error.empty());
    }

    // A zero count with no records after it is a complete, readable file, and the read still
    // empties the list.
    WriteBytes(file, std::string("\0\0\0\0", 4));
    CBeatPointsList records = TwoRecords();
    EXPECT_EQ(zave::scan::ReadMeasurementsFile(file, records), MeasurementsRead::read);
    EXPECT_TRUE(records.empty());

    // A missing file and a folder that does not exist are reported as cannotOpen, not as damaged.
    EXPECT_EQ(zave::scan::ReadMeasurementsFile(dir.path() / "missing", records), MeasurementsRead::cannotOpen);
    EXPECT_EQ(zave::scan::WriteMeasurementsFile(dir.path() / "no" / "folder", "x"), MeasurementsWrite::cannotOpen);
}

TEST(MeasurementsFile, IsNamedByTheStudyIdInEightDigitsAfterTheFolderSetting)
{
    const fs::path root = zave::paths::DataRoot();
    // The drive letter becomes a folder under the data root and each backslash-separated part a
    // folder below it. The id is padded to eight digits, and a nine-digit id is kept whole.
    EXPECT_EQ(zave::scan::MeasurementsFilePath("c:\\zave\\measurements\\", 12),
              root / "c" / "zave" / "measurements" / "00000012");
    EXPECT_EQ(zave::scan::MeasurementsFilePath("d:\\m\\", 123456789), root / "d" / "m" / "123456789");
}

}  // namespace
