// The protocols file: its bytes, the shipped first-run file and its round trip, the shape the
// main frame gives every protocol, and damaged files.
#include "fixtures.h"

#include "zave/exercise/default_protocols.h"
#include "zave/exercise/protocols_file.h"
#include "zave/paths.h"

#include <fstream>
#include <iterator>

namespace {

using namespace exercise_test;
using zave::exercise::ErgoProtocolArray;
using zave::exercise::ProtocolsFileError;

// Fixture that adds a temporary folder to a fresh first run; WriteBytes puts its files there.
class ProtocolsFile : public FirstRun {
protected:
    // Writes the bytes unchanged in binary mode and returns the path for ReadErgoProtocols. The
    // stream is a temporary, so the file is closed before the path is returned.
    std::filesystem::path WriteBytes(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path file = dir.path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    zave::testing::TempDir dir;
};

// Copies every byte of the file, in binary mode, into a string to compare with stored bytes.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spells one archived protocol after its class record: name, description, stage count and current
// index as four-byte words, type, then the fixed text "MET". ProtocolBody("P", "", 1, 0,
// "Treadmill") is 01 'P', 00, 01 00 00 00, 00 00 00 00, 09 'Treadmill', 03 'MET'.
std::string ProtocolBody(const std::string& name, const std::string& description, int stages, int current,
                         const std::string& type)
{
    return Text(name) + Text(description) + Dword(stages) + Dword(current) + Text(type) + Text("MET");
}

// Two protocols of one effort stage each, as the program writes them.
const std::string kTwoProtocols =
    Bytes({2, 0}) + NewClass("CErgoProtocol") + ProtocolBody("Walk", "Brisk walk", 1, 0, "Treadmill") +
    Bytes({1, 0}) + NewClass("CErgoProtocolStageTreadmill") + Dword(120) + Text("Stage 1") + Dword(0) + Dword(8) +
    Dword(40) + Dword(500) + Dword(300) + ClassRef(1) + ProtocolBody("Bike", "", 1, 0, "Bicycle") + Bytes({1, 0}) +
    NewClass("CErgoProtocolStageBycicle") + Dword(120) + Text("Stage 1") + Dword(0) + Dword(1) + Dword(10300) +
    Dword(50);

// The two protocols must store to exactly kTwoProtocols and read back with the same fields, and
// storing what was read must give those bytes again, so the format survives a round trip in both
// directions.
TEST_F(ProtocolsFile, TheFileIsTheProtocolArrayWithTheStagesOfEach)
{
    ErgoProtocolArray protocols;
    protocols.push_back(std::make_shared<CErgoProtocol>("Walk", "Brisk walk", "Treadmill"));
    protocols[0]->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 500, "Stage 1", 120, 40));
    protocols.push_back(std::make_shared<CErgoProtocol>("Bike", "", "Bicycle"));
    protocols[1]->AddStage(std::make_shared<CErgoProtocolStageBycicle>(50, "Stage 1", 120, 10300));
    EXPECT_EQ(zave::exercise::StoreErgoProtocols(protocols), kTwoProtocols);

    const ErgoProtocolArray read = zave::exercise::ReadErgoProtocols(WriteBytes("two.dat", kTwoProtocols));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetName(), "Walk");
    EXPECT_EQ(read[0]->GetDescription(), "Brisk walk");
    EXPECT_EQ(read[0]->GetType(), "Treadmill");
    ASSERT_EQ(read[0]->GetStageCount(), 1);
    // A dynamic_cast to a reference throws std::bad_cast if the stage read back is of another
    // class, which fails the test rather than reading a wrong field.
    EXPECT_EQ(dynamic_cast<CErgoProtocolStageTreadmill&>(*read[0]->GetStage(0)).GetSpeed(), 300);
    EXPECT_EQ(read[1]->GetType(), "Bicycle");
    EXPECT_EQ(dynamic_cast<CErgoProtocolStageBycicle&>(*read[1]->GetStage(0)).GetLoad(), 50);
    EXPECT_EQ(zave::exercise::StoreErgoProtocols(read), kTwoProtocols);
}

TEST_F(ProtocolsFile, AFileOfNoProtocolsReadsAsAnEmptyList)
{
    // Two zero bytes are an empty protocol count: reading them gives no protocols, and storing an
    // empty array gives those two bytes.
    EXPECT_TRUE(zave::exercise::ReadErgoProtocols(WriteBytes("none.dat", Bytes({0, 0}))).empty());
    EXPECT_EQ(zave::exercise::StoreErgoProtocols({}), Bytes({0, 0}));
}

TEST_F(ProtocolsFile, TheStoredStageCountAndIndexGiveWayToTheStages)
{
    // A count of 7 and a current index of 9 over one stage.
    std::string bytes = kTwoProtocols;
    // Walk's body is swapped for one claiming 7 stages and current index 9. The reader must take
    // the count from the one stage present and the index as 0, so storing writes 1 and 0 again and
    // gives back kTwoProtocols.
    const std::string walk = ProtocolBody("Walk", "Brisk walk", 1, 0, "Treadmill");
    bytes.replace(bytes.find(walk), walk.size(), ProtocolBody("Walk", "Brisk walk", 7, 9, "Treadmill"));
    const ErgoProtocolArray read = zave::exercise::ReadErgoProtocols(WriteBytes("counts.dat", bytes));
    EXPECT_EQ(read[0]->GetStageCount(), 1);
    EXPECT_EQ(read[0]->GetCurrentStageIndex(), 0);
    EXPECT_EQ(zave::exercise::StoreErgoProtocols(read), kTwoProtocols);
}

TEST_F(ProtocolsFile, TheShippedFileIsTheDefaultSetAndAFirstRunFindsIt)
{
    const std::string generated = zave::exercise::DefaultErgoProtocolsBytes();
    // The shipped file must equal the bytes the default builder produces, so a change to either
    // one fails here; the message names the command that rebuilds the file.
    EXPECT_EQ(ReadFile(ZAVE_SHIPPED_PROTOCOLS_FILE), generated)
        << "regenerate it: make_default_protocols config/c/zave/config/ErgoProtocols.dat";

    // The setting of a first run names the file the data root was seeded with.
    const std::filesystem::path file = zave::exercise::GetErgoProtocolsFileName();
    // On a first run the settings point to the copy seeded under the data root.
    EXPECT_EQ(file, zave::paths::DataRoot() / "c" / "zave" / "config" / "ErgoProtocols.dat");
    ErgoProtocolArray protocols = zave::exercise::ReadErgoProtocols(file);

    std::vector<std::string> names;
    for (const auto& protocol : protocols) {
        names.push_back(protocol->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bruce", "Modified Bruce", "Naughton", "Ellestad", "Bicycle 25 W"}));

    // Bruce: pre-effort, seven 3-minute stages, recovery.
    const CErgoProtocol& bruce = *protocols[0];
    ASSERT_EQ(bruce.GetStageCount(), 9);
    EXPECT_EQ(bruce.GetStage(0)->GetKind(), CErgoProtocolStage::kKindTreadmillPreEffort);
    EXPECT_EQ(bruce.GetStage(8)->GetKind(), CErgoProtocolStage::kKindTreadmillRecovery);
    // Bruce's seven effort stages in the units the stages hold, each rising 200 in grade; stage i
    // + 1 is read because stage 0 is the pre-effort stage.
    const int speeds[] = {272, 400, 544, 672, 800, 880, 960};
    const int grades[] = {1000, 1200, 1400, 1600, 1800, 2000, 2200};
    for (int i = 0; i < 7; ++i) {
        const auto& stage = dynamic_cast<const CErgoProtocolStageTreadmill&>(*bruce.GetStage(i + 1));
        EXPECT_EQ(stage.GetSpeed(), speeds[i]) << i;
        EXPECT_EQ(stage.GetGrade(), grades[i]) << i;
        EXPECT_EQ(stage.GetDuration(), 180) << i;
    }
    EXPECT_EQ(bruce.GetStage(1)->GetO2Consumption(), 46);

    // The bicycle protocol rises 25 W every 2 minutes.
    const CErgoProtocol& bicycle = *protocols[4];
    EXPECT_EQ(bicycle.GetType(), "Bicycle");
    // Stages 1 to 10 must carry 25 * i W for two minutes each, for example stage 4 at 100 W; stage
    // 0 is the pre-effort stage.
    ASSERT_EQ(bicycle.GetStageCount(), 12);
    EXPECT_EQ(bicycle.GetStage(0)->GetKind(), CErgoProtocolStage::kKindBicyclePreEffort);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(dynamic_cast<const CErgoProtocolStageBycicle&>(*bicycle.GetStage(i)).GetLoad(), 25 * i);
        EXPECT_EQ(bicycle.GetStage(i)->GetDuration(), 120);
    }

    // What the main frame does after reading changes nothing in a file of that shape.
    for (const auto& protocol : protocols) {
        // Called again on protocols that already have both stages, these calls must refresh them
        // in place rather than add more, so storing still gives the generated bytes.
        protocol->AddPreEffortStage();
        protocol->AddRecoveryStage();
    }
    EXPECT_EQ(zave::exercise::StoreErgoProtocols(protocols), generated);
}

TEST_F(ProtocolsFile, WritingAndReadingKeepsEveryProtocol)
{
    const ErgoProtocolArray protocols = zave::exercise::BuildDefaultErgoProtocols();
    const std::filesystem::path file = dir.path() / "ErgoProtocols.dat";
    zave::exercise::WriteErgoProtocols(file, protocols);
    // The file on disk must hold exactly StoreErgoProtocols' bytes, and reading it back must keep
    // every protocol's name and stage count in order.
    EXPECT_EQ(ReadFile(file), zave::exercise::StoreErgoProtocols(protocols));
    const ErgoProtocolArray read = zave::exercise::ReadErgoProtocols(file);
    ASSERT_EQ(read.size(), protocols.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->GetName(), protocols[i]->GetName());
        EXPECT_EQ(read[i]->GetStageCount(), protocols[i]->GetStageCount());
    }
}

TEST_F(ProtocolsFile, APreEffortAndARecoveryStageAreAddedOnceAndThenRefreshed)
{
    CErgoProtocol empty("Empty", "", "Treadmill");
    empty.AddPreEffortStage();
    empty.AddRecoveryStage();
    // Repeating both calls must still leave one pre-effort stage first and one recovery stage
    // last.
    empty.AddPreEffortStage();
    empty.AddRecoveryStage();
    ASSERT_EQ(empty.GetStageCount(), 2);
    EXPECT_EQ(empty.GetStage(0)->GetKind(), CErgoProtocolStage::kKindTreadmillPreEffort);
    EXPECT_EQ(empty.GetStage(1)->GetKind(), CErgoProtocolStage::kKindTreadmillRecovery);

    // Effort stages only: the two are put around them; a changed setting reaches them.
    CErgoProtocol bike("Bike", "", "Bicycle");
    bike.AddStage(std::make_shared<CErgoProtocolStageBycicle>(50, "Stage 1", 120, 10300));
    bike.AddPreEffortStage();
    bike.AddRecoveryStage();
    ASSERT_EQ(bike.GetStageCount(), 3);
    EXPECT_EQ(bike.GetStage(0)->GetKind(), CErgoProtocolStage::kKindBicyclePreEffort);
    EXPECT_EQ(bike.GetStage(1)->GetDescription(), "Stage 1");
    EXPECT_EQ(bike.GetStage(2)->GetKind(), CErgoProtocolStage::kKindBicycleRecovery);
    // With the recovery load setting changed to 40, a second AddRecoveryStage replaces the
    // recovery stage's values without adding a stage.
    SetDword("RecoveryBicycleLoad", 40);
    bike.AddRecoveryStage();
    ASSERT_EQ(bike.GetStageCount(), 3);
    EXPECT_EQ(dynamic_cast<CErgoProtocolStageBycicle&>(*bike.GetStage(2)).GetLoad(), 40);

    // A treadmill recovery stage is not a bicycle protocol's: a bicycle one is added after it.
    CErgoProtocol mixed("Mixed", "", "Bicycle");
    // A treadmill recovery stage does not count as a Bicycle protocol's recovery, so
    // AddRecoveryStage appends a bicycle one and the count becomes 2.
    mixed.AddStage(std::make_shared<CErgoProtocolStageTreadmillRecovery>());
    mixed.AddRecoveryStage();
    EXPECT_EQ(mixed.GetStageCount(), 2);
}

// A path that does not exist must raise ProtocolsFileError with cause cannotOpen, carrying that
// path and a message ending in it in quotes; FAIL catches a call that returns instead of throwing.
TEST_F(ProtocolsFile, AMissingFileIsReportedWithItsName)
{
    const std::filesystem::path file = dir.path() / "missing.dat";
    try {
        zave::exercise::ReadErgoProtocols(file);
        FAIL() << "no error";
    } catch (const ProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), ProtocolsFileError::Cause::cannotOpen);
        EXPECT_EQ(error.File(), file);
        EXPECT_EQ(std::string(error.what()),
                  "Unable to open protocol's file. The Application can't continue.\nDetails: the file '" +
                      file.string() + "' couldn't be find.");
    }
}

TEST_F(ProtocolsFile, ADamagedFileIsReportedWithItsNameNeverCrashes)
{
    const std::string shipped = zave::exercise::DefaultErgoProtocolsBytes();
    std::string unknownClass = kTwoProtocols;
    // The replacement name has the same 25 characters, so the length bytes still match and only
    // the class name is wrong.
    unknownClass.replace(unknownClass.find("CErgoProtocolStageBycicle"), 25, "CErgoProtocolStageBicycle");
    std::string wrongSchema = kTwoProtocols;
    // Byte 4 is the low byte of the schema word in CErgoProtocol's class record, after the
    // two-byte count and the two 0xFF bytes.
    wrongSchema[4] = 2;  // the schema of CErgoProtocol
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Cases cover truncation at several points, a text file, an unknown class, another schema,
    // trailing bytes, a list or protocol without its object, a stage where a protocol belongs, an
    // oversized count and a reference to an unknown index.
    const Case cases[] = {
        {"empty file", ""},
        {"cut in half", shipped.substr(0, shipped.size() / 2)},
        {"cut inside the count", Bytes({2})},
        {"a text file", "[Protocols]\r\nBruce=1\r\n"},
        {"unknown stage class", unknownClass},
        {"other schema", wrongSchema},
        {"bytes after the list", kTwoProtocols + "x"},
        {"no protocol in the list", Bytes({1, 0, 0, 0})},
        {"no stage in a protocol", Bytes({1, 0}) + NewClass("CErgoProtocol") + ProtocolBody("P", "", 1, 0, "Treadmill") +
                                       Bytes({1, 0, 0, 0})},
        {"a stage where a protocol belongs",
         Bytes({1, 0}) + NewClass("CErgoProtocolStage") + Dword(0) + Text("") + Dword(0) + Dword(0) + Dword(0)},
        {"a count larger than the file", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"a reference to nothing", Bytes({1, 0, 0x05, 0x80})},
    };
    // Each case must raise ProtocolsFileError with cause damaged rather than crash or throw
    // something else; SCOPED_TRACE labels any failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same damaged.dat, and the ofstream truncates it, so no bytes of
        // an earlier case remain.
        const std::filesystem::path file = WriteBytes("damaged.dat", c.bytes);
        try {
            zave::exercise::ReadErgoProtocols(file);
            ADD_FAILURE() << "read without an error";
        } catch (const ProtocolsFileError& error) {
            EXPECT_EQ(error.GetCause(), ProtocolsFileError::Cause::damaged);
            // Only the quoted path is checked, so the wording of the details may differ from case
            // to case.
            EXPECT_NE(std::string(error.what()).find("'" + file.string() + "'"), std::string::npos) << error.what();
        }
    }
}

TEST_F(ProtocolsFile, AFileThatCannotBeWrittenIsReportedWithItsName)
{
    // The parent folder does not exist, so writing must raise cannotWrite with the path somewhere
    // in the message.
    const std::filesystem::path nowhere = dir.path() / "no such folder" / "ErgoProtocols.dat";
    try {
        zave::exercise::WriteErgoProtocols(nowhere, {});
        FAIL() << "no error";
    } catch (const ProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), ProtocolsFileError::Cause::cannotWrite);
        EXPECT_NE(std::string(error.what()).find(nowhere.string()), std::string::npos) << error.what();
    }
}

}  // namespace
