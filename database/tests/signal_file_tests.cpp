#include "zave/testing/database/db_test_support.h"

#include "zave/database/signal_files.h"

#include <fstream>
#include <iterator>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;
using zave::testing::WordOf;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SignalFileFormat, CompactFrameKeepsTheEightIndependentWordsLittleEndian)
{
    signal_file::Frame frame{};
    for (int w = 0; w < 16; ++w)
        frame[static_cast<std::size_t>(w)] = static_cast<std::int16_t>(0x0100 * w + w);
    frame[14] = -2;
    std::string bytes;
    signal_file::AppendLengthWord(bytes, 800000);
    signal_file::AppendCompactFrame(bytes, frame);
    const std::string expected("\x00\x35\x0C\x00"                  // 800,000
                               "\x00\x00\x01\x01\x06\x06\x08\x08"  // words 0, 1, 6, 8
                               "\x0A\x0A\x0C\x0C\x0D\x0D\xFE\xFF", // words 10, 12, 13, 14
                               20);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(signal_file::ReadLengthWord(reinterpret_cast<const unsigned char*>(bytes.data())), 800000u);
}

TEST(SignalFileFormat, RebuildsTheDerivedLeads)
{
    const unsigned char all1024[16] = {0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4};
    const signal_file::Frame f = signal_file::RebuildCompactFrame(all1024);
    const signal_file::Frame expected = {1024, 1024, 1000, 976, 1012, 1012, 1024, 1100,
                                         1024, 1100, 1024, 100,  1024, 1024, 1024, 0};
    EXPECT_EQ(f, expected);

    // Odd and negative values: truncation toward zero, 16-bit results.
    const unsigned char odd[16] = {0xFD, 0xFF, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // w0 -3, w1 3
    const signal_file::Frame g = signal_file::RebuildCompactFrame(odd);
    EXPECT_EQ(g[2], 3 - -3 + 1000);
    EXPECT_EQ(g[3], 2000);
    EXPECT_EQ(g[4], -3 - 1 + 500);
    EXPECT_EQ(g[5], 3 - -1 + 500);
}

class SignalFilesTest : public DatabaseTest {
protected:
    int AddStudy()
    {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (1) RETURNING ID"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    TStageData Stretch(int study, int first, int end)
    {
        TStageData d;
        d.m_nStudyId = study;
        d.m_nFirstFrame = first;
        d.m_nEndFrame = end;
        d.m_nFrames = end - first;
        d.m_nLength = d.m_nFrames * kFrameBytes;
        return d;
    }
    std::filesystem::path Signal(const char* name) { return dir_->path() / "signal" / name; }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!IsSkipped())
            UseDataDir();
    }
};

TEST_P(SignalFilesTest, StageFileIsWrittenInChunksAndReadBackFrameForFrame)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(100000);
    CDB_DataEstudios files(&db_);
    ASSERT_TRUE(files.WriteStageFile(-1, Stretch(study, 1000, 26000), 0, 5, &sampler));
    EXPECT_EQ(sampler.chunkFrames, (std::vector<UINT>{10000, 10000, 5000}));
    const std::string bytes = ReadFile(Signal("00000005"));
    ASSERT_EQ(bytes.size(), 4u + 400000u);
    EXPECT_EQ(signal_file::ReadLengthWord(reinterpret_cast<const unsigned char*>(bytes.data())), 800000u);

    sampler.chunkFrames.clear();
    ASSERT_TRUE(files.WriteStageFile(-1, Stretch(study, 30000, 50000), 0, 6, &sampler));
    EXPECT_EQ(sampler.chunkFrames, (std::vector<UINT>{10000, 10000}));  // the last chunk is empty
    EXPECT_EQ(ReadFile(Signal("00000006")).size(), 4u + 320000u);

    // Into a block of the study record's, and widened in place in one the sampler gives.
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "the sampler's block" : "the study's block");
        FakeSamplerBlocks store;
        store.offersBlock = offered;
        TStudyData data;
        ASSERT_TRUE(files.ReadStageFiles(study, data, &store));
        EXPECT_EQ(data.m_FramesPerFile, (std::vector<int>{25000, 20000}));
        EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 25000, 45000}));
        EXPECT_EQ(data.m_nBaseFileNumber, 5);
        EXPECT_EQ(data.m_nSignalBlockSize, 45000 * kFrameBytes);
        EXPECT_EQ(data.m_SignalBlock.empty(), offered);
        ASSERT_EQ(store.loads, 1);
        EXPECT_EQ(store.blockLoads, offered ? 1 : 0);
        ASSERT_EQ(store.loaded.size(), std::size_t(45000 * 16));
        for (int f = 0; f < 45000; ++f) {
            const int source = f < 25000 ? 1000 + f : 30000 + (f - 25000);
            const std::int16_t* frame = &store.loaded[static_cast<std::size_t>(f) * 16];
            for (int w : signal_file::kCompactWords)
                ASSERT_EQ(frame[w], WordOf(source, w)) << "frame " << f << " word " << w;
            ASSERT_EQ(frame[2], static_cast<std::int16_t>(frame[1] - frame[0] + 1000)) << f;
            ASSERT_EQ(frame[11], static_cast<std::int16_t>(frame[10] - frame[14] + 100)) << f;
            ASSERT_EQ(frame[15], 0) << f;
        }
    }
    EXPECT_EQ(CDB_DataEstudios(&db_).FindStageOfFile(6, study), -1);
    EXPECT_EQ(CDB_DataEstudios(&db_).FindStageOfFile(7, study), -1);
}

TEST_P(SignalFilesTest, ThreeStageFilesGiveTheirStartFrames)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(90000);
    CDB_DataEstudios files(&db_);
    files.WriteStageFile(-1, Stretch(study, 0, 30000), 0, 41, &sampler);
    files.WriteStageFile(-1, Stretch(study, 30000, 70000), 0, 42, &sampler);
    files.WriteStageFile(-1, Stretch(study, 70000, 90000), 0, 43, &sampler);
    TStudyData data;
    ASSERT_TRUE(files.ReadStageFiles(study, data, &sampler));
    EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 30000, 70000, 90000}));
    EXPECT_EQ(data.m_nSignalBlockSize, 2880000);
    EXPECT_EQ(data.m_nBaseFileNumber, 41);
    // The progress: nothing, then the full frames of each file as it is read.
    EXPECT_EQ(sampler.filled, (std::vector<std::uint64_t>{0, 960000, 2240000, 2880000}));
    EXPECT_EQ(sampler.filledTotal, 2880000u);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(SignalFilesTest, FullFrameFilesAreJoinedAsTheyAre)
{
    const int study = AddStudy();
    // Hand-made full-frame files of 1 and 2 frames.
    std::string first, second;
    signal_file::AppendLengthWord(first, 32);
    signal_file::AppendLengthWord(second, 64);
    for (int i = 0; i < 32; ++i)
        first.push_back(static_cast<char>(i));
    for (int i = 0; i < 64; ++i)
        second.push_back(static_cast<char>(100 + i));
    WriteFile(Signal("0001-0002"), first);
    WriteFile(Signal("0001-0003"), second);
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID) VALUES (?, '0001-0002', 2)"), {study});
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID) VALUES (?, '0001-0003', 3)"), {study});

    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "the sampler's block" : "the study's block");
        FakeSamplerBlocks sampler;
        sampler.offersBlock = offered;
        TStudyData data;
        data.m_nSaveFormat = 1;
        data.m_nTimeSaved = 30000;
        ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &sampler));
        const std::string joined = first.substr(4) + second.substr(4);
        ASSERT_EQ(data.m_nSignalBlockSize, 96);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sampler.loaded.data()), 96), joined);
        EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(sampler.blockLoads, offered ? 1 : 0);
        EXPECT_EQ(sampler.filled, (std::vector<std::uint64_t>{0, 32, 96}));

        // One file of full frames: only the first row's file is read.
        TStudyData single;
        FakeSamplerBlocks one;
        one.offersBlock = offered;
        ASSERT_TRUE(CDB_DataEstudios(&db_).ReadSignalFile(study, single, &one));
        EXPECT_EQ(single.m_nSignalBlockSize, 32);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.loaded.data()), 32), first.substr(4));
        EXPECT_EQ(one.blockLoads, offered ? 1 : 0);
    }

    // Full-frame files of odd lengths follow each other byte for byte.
    std::string odd;
    signal_file::AppendLengthWord(odd, 3);
    odd += "xyz";
    WriteFile(Signal("0001-0004"), odd);
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID) VALUES (?, '0001-0004', 4)"), {study});
    FakeSamplerBlocks sampler;
    TStudyData data;
    data.m_nSaveFormat = 1;
    data.m_nTimeSaved = 30000;
    ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &sampler));
    ASSERT_EQ(data.m_nSignalBlockSize, 99);
    ASSERT_EQ(data.m_SignalBlock.size(), 50u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.m_SignalBlock.data()) + 96, 4), std::string("xyz\0", 4));
}

TEST_P(SignalFilesTest, BadFilesEndTheReadWithAMessageAndLoadNothing)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(300);
    CDB_DataEstudios files(&db_);
    for (int i = 0; i < 3; ++i)
        files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 61 + i, &sampler);

    const QString folder = QString::fromStdString((SignalFolder() / "").string());
    const struct {
        const char* what;
        std::function<void()> damage;
        QString message;
        bool notInFolder = false;  // none of the study's files is in the data folder
    } cases[] = {
        {"missing middle file", [&] { std::filesystem::remove(Signal("00000062")); }, "Unable to open signal file"},
        {"missing first file", [&] { std::filesystem::remove(Signal("00000061")); }, "Unable to open signal file"},
        // A study of a workstation whose data folder this one does not share.
        {"no file of the study in the folder", [&] {
             for (const char* name : {"00000061", "00000062", "00000063"})
                 std::filesystem::remove(Signal(name));
         }, "None of the study's signal files is in the data folder " + folder, true},
        {"short file", [&] { std::filesystem::resize_file(Signal("00000062"), 50); },
         "The signal file 00000062 is shorter than its length word says"},
        {"no length word", [&] { std::filesystem::resize_file(Signal("00000062"), 2); },
         "The signal file 00000062 has no length word"},
        {"length beyond the file", [&] {
             std::string bytes;
             signal_file::AppendLengthWord(bytes, 0xFFFFFFE0u);
             WriteFile(Signal("00000062"), bytes);
         }, "The signal file 00000062 is shorter than its length word says"},
        // Whole by its own length word, but not the file its row was written with.
        {"other bytes of the same length", [&] {
             std::string bytes = ReadFile(Signal("00000062"));
             bytes[900] = static_cast<char>(bytes[900] ^ 0x01);
             WriteFile(Signal("00000062"), bytes);
         }, "The signal file 00000062 is not the file its record names"},
        {"bytes after the frames", [&] {
             WriteFile(Signal("00000062"), ReadFile(Signal("00000062")) + "tail");
         }, "The signal file 00000062 is not the file its record names"},
        {"another study's file", [&] {
             std::filesystem::copy_file(Signal("00000061"), Signal("00000062"),
                                        std::filesystem::copy_options::overwrite_existing);
         }, "The signal file 00000062 is not the file its record names"},
        // Last: it changes the row for good.
        {"name leading elsewhere", [&] {
             Sql(QStringLiteral("UPDATE SenalEtapa SET DataPath = '../00000061' WHERE DataPath = '00000062'"));
         }, "Unable to open signal file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i)
            files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 61 + i, &sampler);
        c.damage();
        messages_.messages.clear();
        TStudyData data;
        CDB_DataEstudios reader(&db_);
        EXPECT_FALSE(reader.ReadStageFiles(study, data, &sampler));
        EXPECT_EQ(sampler.loads, 0);
        EXPECT_TRUE(data.m_SignalBlock.empty());
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_EQ(messages_.messages[0], c.message);
        EXPECT_EQ(reader.m_FolderWithoutFiles.empty(), !c.notInFolder);
    }
}

TEST_P(SignalFilesTest, RowsWithoutARecordedLengthAndChecksumAreReadAsBefore)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(300);
    CDB_DataEstudios files(&db_);
    for (int i = 0; i < 2; ++i)
        files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 71 + i, &sampler);
    QSqlQuery recorded = Sql(QStringLiteral("SELECT DataLength, DataCrc FROM SenalEtapa WHERE DataPath = '00000071'"));
    ASSERT_TRUE(recorded.next());
    EXPECT_EQ(recorded.value(0).toInt(), 4 + 100 * 16);
    const std::string bytes = ReadFile(Signal("00000071"));
    EXPECT_EQ(static_cast<std::uint32_t>(recorded.value(1).toInt()), signal_file::Crc32(bytes.data(), bytes.size()));

    // A row of an older version: nothing recorded, so nothing to hold the file against.
    Sql(QStringLiteral("UPDATE SenalEtapa SET DataLength = NULL, DataCrc = NULL"));
    WriteFile(Signal("00000072"), ReadFile(Signal("00000072")) + "tail");
    TStudyData data;
    EXPECT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &sampler));
    EXPECT_EQ(data.m_FramesPerFile, (std::vector<int>{100, 100}));
    // The check value of the CRC itself: "123456789" gives CBF43926.
    EXPECT_EQ(signal_file::Crc32("123456789", 9), 0xCBF43926u);
}

// A file that changes between its check and its read: the sampler gets its block back and
// loads nothing.
TEST_P(SignalFilesTest, AFileCutShortWhileReadingLoadsNothingAndGivesTheBlockBack)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(300);
    CDB_DataEstudios files(&db_);
    for (int i = 0; i < 3; ++i)
        files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 61 + i, &sampler);
    FakeSamplerBlocks store;
    store.offersBlock = true;
    store.onBlock = [&] { std::filesystem::resize_file(Signal("00000063"), 20); };
    TStudyData data;
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &store));
    EXPECT_EQ(store.loads, 0);
    EXPECT_EQ(store.blocksGivenBack, 1);
    EXPECT_EQ(data.m_nSignalBlockSize, 0);
    EXPECT_EQ(messages_.messages, std::vector<QString>{QStringLiteral("The signal file 00000063 could not be read")});
}

// Files are read several at a time; with two bad files the first of them in the study's order
// is the one reported, and the progress goes no further than the files before it.
TEST_P(SignalFilesTest, OfTwoBadFilesTheFirstInOrderIsReportedAndProgressStopsBeforeIt)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(800);
    CDB_DataEstudios files(&db_);
    for (int i = 0; i < 8; ++i)
        files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 81 + i, &sampler);
    for (const char* name : {"00000084", "00000087"}) {
        std::string bytes = ReadFile(Signal(name));
        bytes[100] = static_cast<char>(bytes[100] ^ 0x01);
        WriteFile(Signal(name), bytes);
    }
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "the sampler's block" : "the study's block");
        messages_.messages.clear();
        FakeSamplerBlocks store;
        store.offersBlock = offered;
        TStudyData data;
        EXPECT_FALSE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &store));
        EXPECT_EQ(messages_.messages,
                  std::vector<QString>{QStringLiteral("The signal file 00000084 is not the file its record names")});
        EXPECT_EQ(store.filled, (std::vector<std::uint64_t>{0, 3200, 6400, 9600}));
        EXPECT_EQ(store.loads, 0);
        EXPECT_EQ(store.blocksGivenBack, offered ? 1 : 0);
    }
}

TEST_P(SignalFilesTest, StudyWithoutRowsLoadsNothingAndDeletingGoneFilesIsQuiet)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(10);
    TStudyData data;
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &sampler));
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadSignalFile(study, data, &sampler));
    CDB_DataEstudios(&db_).WriteStageFile(-1, Stretch(study, 0, 10), 0, 3, &sampler);
    std::filesystem::remove(Signal("00000003"));
    CDB_DataEstudios(&db_).DeleteSignalFiles(study);
    EXPECT_EQ(sampler.loads, 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(SignalFilesTest, FileThatCannotBeCreatedRecordsNoRow)
{
    const int study = AddStudy();
    std::filesystem::create_directories(Signal("00000009") / "inside");  // a folder in the file's place
    FakeSamplerBlocks sampler(10);
    EXPECT_FALSE(CDB_DataEstudios(&db_).WriteStageFile(-1, Stretch(study, 0, 10), 0, 9, &sampler));
    EXPECT_EQ(messages_.messages, std::vector<QString>{QStringLiteral("Unable to open signal file")});
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SignalFilesTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
