/*
 * Tests for the signal files of a study's stages, in two groups. The first group checks the
 * signal_file helpers alone: the little-endian length word, compact frames that keep eight of the
 * sixteen words, rebuilding the derived leads, the length-word size check, CRC-32, and the record
 * of numbers given shared by several threads. The parameterised SignalFilesTest fixture then runs
 * CDB_DataEstudios on SQLite and PostgreSQL. It writes stage files from a FakeSamplerBlocks,
 * records a SenalEtapa row for each, and reads the files back into a study record or into the
 * sampler's own block. The FakeSamplerBlocks counters and the fixture's messages_ record how each
 * read went: chunks, loads, progress, blocks given back and the single message of a failure.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/signal_files.h"
#include "zave/sampler.h"
#include "zave/zanthe/ecg_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;
using zave::testing::WordOf;

namespace {

// Takes the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, so a case can write into a signal folder that does not exist
// yet; an existing file is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte of word w is set to w, so each pair in the expected bytes names the word it came
// from. Word 14 is set to -2 to show a negative word stored as FE FF.
TEST(SignalFileFormat, CompactFrameKeepsTheEightIndependentWordsLittleEndian)
{
    signal_file::Frame frame{};
    for (int w = 0; w < 16; ++w)
        frame[static_cast<std::size_t>(w)] = static_cast<std::int16_t>(0x0100 * w + w);
    frame[14] = -2;
    std::string bytes;
    // 800000 is 0x000C3500 and is written low byte first, as 00 35 0C 00.
    signal_file::AppendLengthWord(bytes, 800000);
    signal_file::AppendCompactFrame(bytes, frame);
    // The explicit length of 20 (a 4-byte length word and 8 kept words of 2 bytes) is needed
    // because the literal holds zero bytes.
    const std::string expected("\x00\x35\x0C\x00"                  // 800,000
                               "\x00\x00\x01\x01\x06\x06\x08\x08"  // words 0, 1, 6, 8
                               "\x0A\x0A\x0C\x0C\x0D\x0D\xFE\xFF", // words 10, 12, 13, 14
                               20);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(signal_file::ReadLengthWord(reinterpret_cast<const unsigned char*>(bytes.data())), 800000u);
}

// A lead in microvolts as the recording store holds it: 1024 added in 16 bits.
std::int16_t Stored(int microvolts)
{
    // The value is cast to 16 unsigned bits first, so a negative lead wraps before the offset is
    // added. With the offset of 1024, -1 becomes 0xFFFF and is stored as 1023.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(microvolts) + signal_file::kStoreOffset);
}

// The derived leads come back as the acquisition derives them from the eight it keeps, in the
// store's words: III, aVR, aVL, aVF, V2, V4 and V6 in microvolts truncated toward zero and held
// to 16 bits, word 15 the store's offset on its 0.
TEST(SignalFileFormat, RebuildsTheDerivedLeadsAsTheRecordingStoreHeldThem)
{
    // Each case gives the eight kept leads and the seven derived leads that the rebuild must
    // produce from them. For "odd sums", III = II - I = 2 - 5 = -3, the same relation the round
    // trip further on checks in stored words.
    const struct {
        const char* what;
        int kept[8];     // I, II, V1, V3, V5 and the channels of words 12, 13, 14, in microvolts
        int derived[7];  // III, aVR, aVL, aVF, V2, V4, V6
    } cases[] = {
        {"a flat line", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"whole leads", {300, 1000, -250, 820, 400, 100, -180, 650}, {700, -650, -200, 850, -350, 1000, -250}},
        {"halves truncated toward zero", {-3, 3, 0, 0, 0, 0, 0, 0}, {6, 0, -4, 4, 0, 0, 0}},
        {"odd sums", {5, 2, 0, 0, 0, 0, 0, 0}, {-3, -3, 4, 0, 0, 0, 0}},
        // A word the store's offset took past 32767 comes back from the other end.
        {"beyond the offset's wrap", {32000, 0, 32767, 0, 0, -1, 0, 0}, {-32000, -16000, 32000, -16000, 32767, 0, 0}},
        {"held to 16 bits", {-32000, 32000, -32768, 0, 0, 1000, 0, 0}, {32767, 0, -32768, 32767, -32768, 0, 0}},
    };
    // The frame is built in stored form, compacted to its eight kept words, and rebuilt. The whole
    // sixteen-word frame must come back equal, so each derived value in the table must match the
    // rebuild's own arithmetic.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signal_file::Frame recorded{};
        for (std::size_t k = 0; k < signal_file::kCompactWords.size(); ++k)
            recorded[static_cast<std::size_t>(signal_file::kCompactWords[k])] = Stored(c.kept[k]);
        // These are the words left out of the compact frame, apart from word 15: 0 to 15 without
        // 0, 1, 6, 8, 10, 12, 13 and 14.
        constexpr int kDerivedWords[7] = {2, 3, 4, 5, 7, 9, 11};
        for (std::size_t k = 0; k < 7; ++k)
            recorded[static_cast<std::size_t>(kDerivedWords[k])] = Stored(c.derived[k]);
        // Word 15 is the offset alone, the stored form of 0.
        recorded[15] = Stored(0);
        std::string compact;
        signal_file::AppendCompactFrame(compact, recorded);
        EXPECT_EQ(signal_file::RebuildCompactFrame(reinterpret_cast<const unsigned char*>(compact.data())), recorded);
    }
}

// Where no row recorded a file's length and checksum, the length word tells whether the file
// holds what it promises: compact frames of 16 bytes for each full frame of 32 it counts, or the
// full frames themselves; not a byte more or less.
TEST(SignalFileFormat, TheLengthWordTellsAWholeFileFromACutOrLengthenedOne)
{
    // The length word counts the bytes of full 32-byte frames. 0x40 is 64, two full frames, so a
    // body of 32 compact bytes or 64 full bytes is whole. 0x30 is 48, a frame and a half, so 24
    // bytes is refused. A 7-byte count is taken only with exactly 7 bytes after it. 0x00010000 is
    // 65536, which is 2048 frames, or 32768 compact bytes.
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"two compact frames", std::string("\x40\x00\x00\x00", 4) + std::string(32, 'a'), true},
        {"two full frames", std::string("\x40\x00\x00\x00", 4) + std::string(64, 'a'), true},
        {"a stage without frames", std::string("\x00\x00\x00\x00", 4), true},
        {"a full-frame block of any length", std::string("\x07\x00\x00\x00", 4) + std::string(7, 'a'), true},
        {"a compact file a byte longer", std::string("\x40\x00\x00\x00", 4) + std::string(33, 'a'), false},
        {"a compact file a frame shorter", std::string("\x40\x00\x00\x00", 4) + std::string(16, 'a'), false},
        {"half of a count that is no whole frames", std::string("\x30\x00\x00\x00", 4) + std::string(24, 'a'), false},
        {"a length word of the high bytes", std::string("\x00\x00\x01\x00", 4) + std::string(32768, 'a'), true},
        {"no whole length word", std::string("\x40\x00\x00", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file shorter than 4 bytes is given a length of 0 rather than read past its end.
        // LengthWordFitsSize then judges it by its size alone, so 3 bytes against 0 is refused.
        const std::uint32_t length =
            c.bytes.size() < 4 ? 0 : signal_file::ReadLengthWord(reinterpret_cast<const unsigned char*>(c.bytes.data()));
        EXPECT_EQ(signal_file::LengthWordFitsSize(length, c.bytes.size()), c.whole);
    }
}

// Several workstations record the numbers they give at the same moment: what the record holds
// never goes down for any of them, ends at the highest, and the next raise leaves only its own.
TEST(SignalFileNumbers, TheRecordOfTheNumbersGivenNeverGoesDownWhoeverRaisesItAtOnce)
{
    // An empty folder has no highest number yet.
    const zave::testing::TempDir folder;
    EXPECT_EQ(HighestNumberGiven(folder.path()), std::nullopt);
    constexpr int kDesks = 4;
    constexpr int kRaises = 150;
    // The vector is sized before the threads start, and each thread writes only its own element,
    // so no two threads touch the same string.
    std::vector<std::string> faults(kDesks);
    std::vector<std::thread> desks;
    for (int desk = 0; desk < kDesks; ++desk) {
        desks.emplace_back([&, desk] {
            int seen = 0;
            // A thread stops at its first fault, so the message keeps the first reading that went
            // wrong.
            for (int i = 1; i <= kRaises && faults[desk].empty(); ++i) {
                // The values i * 4 + desk are distinct across threads and rise for each of them.
                // After its own raise a thread must read at least its own value, and never less
                // than it read before.
                const int last = i * kDesks + desk;
                const QString error = RecordNumbersGiven(folder.path(), last);
                const int now = HighestNumberGiven(folder.path()).value_or(0);
                if (!error.isEmpty() || now < last || now < seen)
                    faults[desk] = "raised to " + std::to_string(last) + ", then read " + std::to_string(now) +
                                   " after " + std::to_string(seen) + ": " + error.toStdString();
                seen = now;
            }
        });
    }
    for (std::thread& desk : desks)
        desk.join();
    for (const std::string& fault : faults)
        EXPECT_EQ(fault, "");
    // The highest raise is 150 * 4 + 3 = 603, from the last round of thread 3.
    EXPECT_EQ(HighestNumberGiven(folder.path()), kRaises * kDesks + kDesks - 1);
    // Raising to a lower number succeeds but leaves 603 in place.
    EXPECT_EQ(RecordNumbersGiven(folder.path(), 1), "");
    EXPECT_EQ(HighestNumberGiven(folder.path()), kRaises * kDesks + kDesks - 1);
    ASSERT_EQ(RecordNumbersGiven(folder.path(), 100000), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / kNumbersGivenFolder))
        left.push_back(entry.path().filename().string());
    // After a raise only one entry is left, named with the number padded to eight digits.
    EXPECT_EQ(left, std::vector<std::string>{"up-to-00100000"});
}

class SignalFilesTest : public DatabaseTest {
protected:
    // Inserts a bare study of type 1 and returns its ID, or -1 when no row comes back.
    int AddStudy()
    {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (1) RETURNING ID"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Builds a stage of frames [first, end) of the sampler's recording. Its length is counted in
    // full frame bytes, not in the compact bytes the file will hold.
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
    // The data folder is set up only when the engine's test is not skipped.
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
    // A fake sampler with 100000 frames, enough for both stretches written from it.
    FakeSamplerBlocks sampler(100000);
    CDB_DataEstudios files(&db_);
    ASSERT_TRUE(files.WriteStageFile(-1, Stretch(study, 1000, 26000), 0, 5, &sampler));
    // The 25000 frames are asked for in chunks of at most 10000.
    EXPECT_EQ(sampler.chunkFrames, (std::vector<UINT>{10000, 10000, 5000}));
    const std::string bytes = ReadFile(Signal("00000005"));
    // The file holds 25000 compact frames of 16 bytes, while its length word counts 25000 full
    // frames of 32, which is 800000.
    ASSERT_EQ(bytes.size(), 4u + 400000u);
    EXPECT_EQ(signal_file::ReadLengthWord(reinterpret_cast<const unsigned char*>(bytes.data())), 800000u);

    sampler.chunkFrames.clear();
    ASSERT_TRUE(files.WriteStageFile(-1, Stretch(study, 30000, 50000), 0, 6, &sampler));
    // 20000 frames split evenly, so no chunk of 0 is asked for.
    EXPECT_EQ(sampler.chunkFrames, (std::vector<UINT>{10000, 10000}));  // the last chunk is empty
    EXPECT_EQ(ReadFile(Signal("00000006")).size(), 4u + 320000u);

    // Into a block of the study record's, and widened in place in one the sampler gives.
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "the sampler's block" : "the study's block");
        FakeSamplerBlocks store;
        store.offersBlock = offered;
        TStudyData data;
        ASSERT_TRUE(files.ReadStageFiles(study, data, &store));
        // First frames are the running sum of the frames per file: 0, 25000, 25000 + 20000.
        EXPECT_EQ(data.m_FramesPerFile, (std::vector<int>{25000, 20000}));
        EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 25000, 45000}));
        // The base file number is that of the first stage file, 5.
        EXPECT_EQ(data.m_nBaseFileNumber, 5);
        EXPECT_EQ(data.m_nSignalBlockSize, 45000 * kFrameBytes);
        // When the sampler offers its block, the frames go straight into it and the study record's
        // block stays empty; otherwise they fill the study record's block. Either way exactly one
        // load follows.
        EXPECT_EQ(data.m_SignalBlock.empty(), offered);
        ASSERT_EQ(store.loads, 1);
        EXPECT_EQ(store.blockLoads, offered ? 1 : 0);
        ASSERT_EQ(store.loaded.size(), std::size_t(45000 * 16));
        for (int f = 0; f < 45000; ++f) {
            // File 5 began at sampler frame 1000 and file 6 at frame 30000, so loaded frame f maps
            // back to one of those two stretches.
            const int source = f < 25000 ? 1000 + f : 30000 + (f - 25000);
            const std::int16_t* frame = &store.loaded[static_cast<std::size_t>(f) * 16];
            for (int w : signal_file::kCompactWords)
                ASSERT_EQ(frame[w], WordOf(source, w)) << "frame " << f << " word " << w;
            // Both stored words carry the offset and the subtraction cancels one copy, so the
            // offset is added back once. The same holds for word 11 from words 10 and 14.
            ASSERT_EQ(frame[2], frame[1] - frame[0] + signal_file::kStoreOffset) << f;
            ASSERT_EQ(frame[11], frame[10] - frame[14] + signal_file::kStoreOffset) << f;
            ASSERT_EQ(frame[15], signal_file::kStoreOffset) << f;
        }
    }
    EXPECT_EQ(CDB_DataEstudios(&db_).FindStageOfFile(6, study), -1);
    EXPECT_EQ(CDB_DataEstudios(&db_).FindStageOfFile(7, study), -1);
}

// A recording of the acquisition's own pipeline under three filter settings, stored as the
// sampler stores it, saved as three stage files and read back: the eight words the files keep
// and word 15 come back as recorded, each derived lead within the 1 microvolt by which the
// acquisition's truncation of its terms may part it from the lead derived from the kept ones.
TEST_P(SignalFilesTest, ARecordingComesBackWithTheWordsTheAcquisitionMade)
{
    // The file format and the acquisition must use the same store offset, or the stored words
    // written here would not match what a read gives back.
    static_assert(signal_file::kStoreOffset == kSampleOffset);
    namespace acq = zave::acquisition;
    constexpr int kStageFrames = 20000;
    const struct {
        int highPass, mains, artifact;
    } filters[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}};
    FakeSamplerBlocks recording;
    acq::EcgPipeline pipeline = acq::CreateEcgPipeline();
    for (const auto& f : filters) {
        ASSERT_TRUE(acq::SetHighPass(pipeline, f.highPass) && acq::SetMainsFilter(pipeline, f.mains) &&
                    acq::SetArtifactFilter(pipeline, f.artifact));
        // 20000 frames per filter setting, stored with the offset as the sampler stores them. Each
        // setting becomes one stage file, numbered 81 to 83.
        for (int n = 0; n < kStageFrames; ++n) {
            acq::Frame frame;
            acq::ProduceFrame(pipeline, frame);
            for (const std::int16_t word : frame.words)
                recording.store.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(word) + kSampleOffset));
        }
    }
    const int study = AddStudy();
    CDB_DataEstudios files(&db_);
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE(files.WriteStageFile(-1, Stretch(study, s * kStageFrames, (s + 1) * kStageFrames), 0, 81 + s,
                                         &recording));
    FakeSamplerBlocks reopened;
    TStudyData data;
    ASSERT_TRUE(files.ReadStageFiles(study, data, &reopened));
    ASSERT_EQ(reopened.loaded.size(), recording.store.size());

    std::array<int, kWordsPerFrame> worst{};
    std::int16_t lowest = INT16_MAX, highest = INT16_MIN;
    for (std::size_t i = 0; i < recording.store.size(); ++i) {
        const std::size_t word = i % kWordsPerFrame;
        // The difference is taken after promotion to int, so two 16-bit words far apart cannot
        // overflow.
        worst[word] = std::max(worst[word], std::abs(reopened.loaded[i] - recording.store[i]));
        if (word == 1) {
            lowest = std::min(lowest, recording.store[i]);
            highest = std::max(highest, recording.store[i]);
        }
    }
    // The spread of word 1 shows the pipeline produced beats; a flat line would pass the
    // comparison without proving anything.
    EXPECT_GT(highest - lowest, 1000) << "a recording of beats, not a flat line";
    // Zero for the eight kept words and word 15, which come back exactly. One for the seven
    // derived words 2, 3, 4, 5, 7, 9 and 11.
    const std::array<int, kWordsPerFrame> allowed = {0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    for (int w = 0; w < kWordsPerFrame; ++w)
        EXPECT_LE(worst[static_cast<std::size_t>(w)], allowed[static_cast<std::size_t>(w)]) << "word " << w;
}

TEST_P(SignalFilesTest, ThreeStageFilesGiveTheirStartFrames)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(90000);
    CDB_DataEstudios files(&db_);
    // Three stages of 30000, 40000 and 20000 frames, numbered 41 to 43.
    files.WriteStageFile(-1, Stretch(study, 0, 30000), 0, 41, &sampler);
    files.WriteStageFile(-1, Stretch(study, 30000, 70000), 0, 42, &sampler);
    files.WriteStageFile(-1, Stretch(study, 70000, 90000), 0, 43, &sampler);
    TStudyData data;
    ASSERT_TRUE(files.ReadStageFiles(study, data, &sampler));
    EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 30000, 70000, 90000}));
    // 90000 frames of 32 bytes each.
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
    // Each length word equals the file's body, 32 and 64 bytes, so the files hold full frames
    // rather than compact ones.
    signal_file::AppendLengthWord(first, 32);
    signal_file::AppendLengthWord(second, 64);
    for (int i = 0; i < 32; ++i)
        first.push_back(static_cast<char>(i));
    for (int i = 0; i < 64; ++i)
        second.push_back(static_cast<char>(100 + i));
    WriteFile(Signal("0001-0002"), first);
    WriteFile(Signal("0001-0003"), second);
    // Rows are added directly with DataPath and EtapaID, and no length or checksum is recorded for
    // them.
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
        // The 32 and 64 bytes are one and two frames, so the frames start at 0, 1 and 3.
        EXPECT_EQ(data.m_FirstFrames, (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(sampler.blockLoads, offered ? 1 : 0);
        EXPECT_EQ(sampler.filled, (std::vector<std::uint64_t>{0, 32, 96}));

        // One file of full frames: only the first row's file is read.
        TStudyData single;
        FakeSamplerBlocks one;
        one.offersBlock = offered;
        // ReadSignalFile reads only the first row's file, 32 bytes, even though three rows exist.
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
    // 32 + 64 + 3 bytes. The odd 3 bytes are joined directly after the others.
    ASSERT_EQ(data.m_nSignalBlockSize, 99);
    ASSERT_EQ(data.m_SignalBlock.size(), 50u);
    // 99 bytes take 50 elements of the block. The 4 bytes from offset 96 show the last byte padded
    // with zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.m_SignalBlock.data()) + 96, 4), std::string("xyz\0", 4));
}

TEST_P(SignalFilesTest, BadFilesEndTheReadWithAMessageAndLoadNothing)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(300);
    CDB_DataEstudios files(&db_);
    // Three stages of 100 frames each, numbered 61 to 63.
    for (int i = 0; i < 3; ++i)
        files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 61 + i, &sampler);

    // Appending an empty name leaves a trailing separator, so the expected message names the
    // folder that way.
    const QString folder = QString::fromStdString((SignalFolder() / "").string());
    const struct {
        const char* what;
        std::function<void()> damage;
        QString message;
        // This flag is true only when none of the study's files is in the folder. It is the only
        // case that should fill m_FolderWithoutFiles.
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
             // A length word far beyond the 4 bytes that remain in the file.
             signal_file::AppendLengthWord(bytes, 0xFFFFFFE0u);
             WriteFile(Signal("00000062"), bytes);
         }, "The signal file 00000062 is shorter than its length word says"},
        // Whole by its own length word, but not the file its row was written with.
        {"other bytes of the same length", [&] {
             std::string bytes = ReadFile(Signal("00000062"));
             // The length word still fits the size, so only the checksum recorded in the row can
             // show the change.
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
             // Later cases rewrite the files but not the rows, so this change stays in place; that
             // is why it comes last.
             Sql(QStringLiteral("UPDATE SenalEtapa SET DataPath = '../00000061' WHERE DataPath = '00000062'"));
         }, "Unable to open signal file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three files are rewritten before each case, so the damage from one case does not
        // carry into the next.
        for (int i = 0; i < 3; ++i)
            files.WriteStageFile(-1, Stretch(study, i * 100, (i + 1) * 100), 0, 61 + i, &sampler);
        c.damage();
        messages_.messages.clear();
        TStudyData data;
        CDB_DataEstudios reader(&db_);
        EXPECT_FALSE(reader.ReadStageFiles(study, data, &sampler));
        // A failed read loads nothing into the sampler and leaves the study's block empty, and
        // exactly one message is given.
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
    // The recorded length is that of the file: a 4-byte length word and 100 compact frames of 16
    // bytes.
    EXPECT_EQ(recorded.value(0).toInt(), 4 + 100 * 16);
    const std::string bytes = ReadFile(Signal("00000071"));
    // The cast to unsigned lets a value read back as a negative int match the unsigned checksum.
    EXPECT_EQ(static_cast<std::uint32_t>(recorded.value(1).toInt()), signal_file::Crc32(bytes.data(), bytes.size()));

    // A row of an older version: nothing recorded, so nothing to hold the file against.
    Sql(QStringLiteral("UPDATE SenalEtapa SET DataLength = NULL, DataCrc = NULL"));
    // With the row's length and checksum set to NULL, the file with a tail appended is still read,
    // and both stages come back with their 100 frames.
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
    // The hook cuts the last file after the size checks, at the moment the sampler hands over its
    // block. The read must then fail and give the block back.
    store.onBlock = [&] { std::filesystem::resize_file(Signal("00000063"), 20); };
    TStudyData data;
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &store));
    EXPECT_EQ(store.loads, 0);
    EXPECT_EQ(store.blocksGivenBack, 1);
    EXPECT_EQ(data.m_nSignalBlockSize, 0);
    // The message differs from the one for a file found short before the read.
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
    // Byte 100 lies in the body, so only the recorded checksum catches the change, in files 84 and
    // 87.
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
        // Progress covers the three good files 81 to 83, at 100 frames * 32 bytes each, and stops
        // before file 84.
        EXPECT_EQ(store.filled, (std::vector<std::uint64_t>{0, 3200, 6400, 9600}));
        EXPECT_EQ(store.loads, 0);
        // A block is given back only when the sampler offered one.
        EXPECT_EQ(store.blocksGivenBack, offered ? 1 : 0);
    }
}

TEST_P(SignalFilesTest, StudyWithoutRowsLoadsNothingAndDeletingGoneFilesIsQuiet)
{
    const int study = AddStudy();
    FakeSamplerBlocks sampler(10);
    TStudyData data;
    // A study without rows makes both reads fail with no message.
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadStageFiles(study, data, &sampler));
    EXPECT_FALSE(CDB_DataEstudios(&db_).ReadSignalFile(study, data, &sampler));
    CDB_DataEstudios(&db_).WriteStageFile(-1, Stretch(study, 0, 10), 0, 3, &sampler);
    std::filesystem::remove(Signal("00000003"));
    // Deleting signal files that are already gone gives no message.
    CDB_DataEstudios(&db_).DeleteSignalFiles(study);
    EXPECT_EQ(sampler.loads, 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(SignalFilesTest, FileThatCannotBeCreatedRecordsNoRow)
{
    const int study = AddStudy();
    // A folder with an entry stands where the file should go, so the file cannot be created.
    std::filesystem::create_directories(Signal("00000009") / "inside");  // a folder in the file's place
    FakeSamplerBlocks sampler(10);
    EXPECT_FALSE(CDB_DataEstudios(&db_).WriteStageFile(-1, Stretch(study, 0, 10), 0, 9, &sampler));
    EXPECT_EQ(messages_.messages, std::vector<QString>{QStringLiteral("Unable to open signal file")});
    // The failed write leaves no SenalEtapa row behind.
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
}

// Every TEST_P above runs once on each engine, labelled by EngineLabel.
INSTANTIATE_TEST_SUITE_P(Engines, SignalFilesTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
