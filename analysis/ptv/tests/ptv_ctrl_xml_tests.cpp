/*
 * Checks how CPtvCtrlXml::WriteHeader writes the XML header file and how PtvAge turns a birth date
 * into an age. A fixed record and a fixed current date make the output fully predictable, so one
 * test can compare the whole file byte for byte. The other tests start from files that are already
 * there: well-formed ones with foreign elements, damaged ones, and a path whose folder does not
 * exist. The last test traces the age arithmetic through day counts made with std::chrono.
 */
#include "zave/testing/temp_data_root.h"
#include "zave/analysis/ptv_ctrl_xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using namespace zave::analysis;
namespace fs = std::filesystem;

// Reads in binary so that no newline translation happens and the comparison with the expected text
// is exact.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before
// WriteHeader opens the file.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The names and the institution hold accented letters, which the expected text requires to come
// out unchanged. The weight 70.55f is printed with one decimal as 70.6.
PtvHeaderValues Values()
{
    PtvHeaderValues v;
    v.patientId = "28.456.789";
    v.firstName = "María José";
    v.familyName = "Núñez";
    v.address = "Av. Corrientes 1234";
    v.city = "Buenos Aires";
    v.phone = "4555-1234";
    v.email = "mj@example.org";
    v.sex = "Female";
    // Against kNow this birth date is about 19,800 days back, and whole days over 365 gives the
    // expected Age of 54.
    v.birthDate = {1970, 3, 7, 0, 0, 0};
    v.height = "1.65";
    v.weight = 70.55f;
    v.studyDateTime = {2024, 6, 15, 9, 5, 7};
    v.institutionName = "Clínica Norte";
    v.institutionAddress = "Calle 5";
    v.institutionPhone = "011-4000";
    v.institutionEmail = "info@norte.example";
    v.referringPhysician = "Dr. Paz";
    v.attendantName = "Lic. Ríos";
    return v;
}

// A fixed "now" keeps the computed Age independent of the day the tests run.
const PtvDateTime kNow = {2024, 6, 15, 12, 0, 0};

// The address and the city are joined by one blank. Device, signal and most additional values are
// the same for any input record, and TimeRecorded is written empty.
TEST(PtvCtrlXml, ANewFileHoldsTheSixSections)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "Header.xml";
    CPtvCtrlXml xml;
    ASSERT_TRUE(xml.WriteHeader(file.string(), Values(), kNow));

    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<Quenvar-Q1>\n"
        "  <DeviceInfo>\n"
        "    <Model>Vandis</Model>\n"
        "    <Serial>SN: 12345678</Serial>\n"
        "    <ManufacturingDate>\n"
        "      <Day>15</Day>\n"
        "      <Month>10</Month>\n"
        "      <Year>07</Year>\n"
        "    </ManufacturingDate>\n"
        "    <Version>\n"
        "      <Hardware>1.0</Hardware>\n"
        "      <Firmware>1.1</Firmware>\n"
        "    </Version>\n"
        "  </DeviceInfo>\n"
        "  <PatientInfo>\n"
        "    <ID>28.456.789</ID>\n"
        "    <Name>María José</Name>\n"
        "    <Surname>Núñez</Surname>\n"
        "    <Address>Av. Corrientes 1234 Buenos Aires</Address>\n"
        "    <Telephone>4555-1234</Telephone>\n"
        "    <E-mail>mj@example.org</E-mail>\n"
        "    <DOB>\n"
        "      <Day>7</Day>\n"
        "      <Month>3</Month>\n"
        "      <Year>1970</Year>\n"
        "    </DOB>\n"
        "    <Age>54</Age>\n"
        "    <Sex>Female</Sex>\n"
        "    <Height>1.65</Height>\n"
        "    <Weight>70.6</Weight>\n"
        "  </PatientInfo>\n"
        "  <StudyInfo>\n"
        "    <StudyMode>1</StudyMode>\n"
        "    <StartTime>\n"
        "      <Second>7</Second>\n"
        "      <Minute>5</Minute>\n"
        "      <Hour>9</Hour>\n"
        "    </StartTime>\n"
        "    <StudyDate>\n"
        "      <Day>15</Day>\n"
        "      <Month>6</Month>\n"
        "      <Year>2024</Year>\n"
        "    </StudyDate>\n"
        "    <TimeRecorded></TimeRecorded>\n"
        "  </StudyInfo>\n"
        "  <SignalInfo>\n"
        "    <FileFormat>1</FileFormat>\n"
        "    <StoredType>1</StoredType>\n"
        "    <Fs>1</Fs>\n"
        "    <qStep>1</qStep>\n"
        "    <ChannelsNumber>1</ChannelsNumber>\n"
        "    <SamplesNumber>1</SamplesNumber>\n"
        "    <BytesPerSample>1</BytesPerSample>\n"
        "    <DynamicRange>1</DynamicRange>\n"
        "    <PageSizeSD>1</PageSizeSD>\n"
        "    <EventsPeriodSD>1</EventsPeriodSD>\n"
        "    <StartPointSignal>1</StartPointSignal>\n"
        "    <KeySector>1</KeySector>\n"
        "    <RealTime>1</RealTime>\n"
        "    <StartPointPAE>1</StartPointPAE>\n"
        "    <StartPointVbat>1</StartPointVbat>\n"
        "    <StartPointPM>1</StartPointPM>\n"
        "  </SignalInfo>\n"
        "  <InstitutionInfo>\n"
        "    <Inst_Name>Clínica Norte</Inst_Name>\n"
        "    <Inst_Address>Calle 5</Inst_Address>\n"
        "    <Inst_Telephone>011-4000</Inst_Telephone>\n"
        "    <Inst_E-mail>info@norte.example</Inst_E-mail>\n"
        "  </InstitutionInfo>\n"
        "  <AdditionalInfo>\n"
        "    <ReferredBy>Dr. Paz</ReferredBy>\n"
        "    <Physician>Lic. Ríos</Physician>\n"
        "    <IDStoredByRecorder>1</IDStoredByRecorder>\n"
        "    <ProcessedStudy>1</ProcessedStudy>\n"
        "    <ECGStored>1</ECGStored>\n"
        "    <FreeSpaceSD>1</FreeSpaceSD>\n"
        "  </AdditionalInfo>\n"
        "</Quenvar-Q1>\n";
    EXPECT_EQ(Read(file), expected);
}

// The existing root is renamed and its unknown elements are kept ahead of the six sections. The
// earlier copies of those sections, including the duplicated PatientInfo, are dropped in favour of
// the fresh ones.
TEST(PtvCtrlXml, AnExistingFileKeepsItsOtherElements)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "Header.xml";
    Write(file,
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<Old>\n"
          "  <Results><QRSd>118</QRSd></Results>\n"
          "  <PatientInfo><Name>Someone else</Name></PatientInfo>\n"
          "  <AdditionalInfo><ReferredBy>x</ReferredBy></AdditionalInfo>\n"
          "  <PatientInfo><Name>And another</Name></PatientInfo>\n"
          "</Old>\n");
    CPtvCtrlXml xml;
    ASSERT_TRUE(xml.WriteHeader(file.string(), Values(), kNow));
    ASSERT_TRUE(xml.WriteHeader(file.string(), Values(), kNow));  // again: nothing piles up

    const std::string text = Read(file);
    EXPECT_NE(text.find("<Quenvar-Q1>"), std::string::npos);
    EXPECT_EQ(text.find("<Old>"), std::string::npos);
    EXPECT_NE(text.find("<Results>"), std::string::npos);
    EXPECT_LT(text.find("<Results>"), text.find("<DeviceInfo>"));
    for (const char* section :
         {"<DeviceInfo>", "<PatientInfo>", "<StudyInfo>", "<SignalInfo>", "<InstitutionInfo>", "<AdditionalInfo>"}) {
        const auto first = text.find(section);
        ASSERT_NE(first, std::string::npos) << section;
        // A second search starting one past the first hit must fail, which means each section
        // appears exactly once even after two writes.
        EXPECT_EQ(text.find(section, first + 1), std::string::npos) << section;
    }
    EXPECT_EQ(text.find("Someone else"), std::string::npos);
    // Calling rfind with position 0 tests for a prefix. The declaration loses its encoding
    // attribute, and the kept Results element comes first.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<Quenvar-Q1>\n  <Results>", 0), 0u);
}

TEST(PtvCtrlXml, UnreadableFilesStartAfresh)
{
    zave::testing::TempDir dir;
    // The length is passed explicitly so that the leading zero byte stays in the string.
    for (const std::string& damaged : {std::string("not xml at all <<<"), std::string("\x00\xff\x10", 3),
                                       std::string("<a><b></a>"), std::string()}) {
        const fs::path file = dir.path() / "Header.xml";
        Write(file, damaged);
        CPtvCtrlXml xml;
        ASSERT_TRUE(xml.WriteHeader(file.string(), PtvHeaderValues{}, kNow));
        const std::string text = Read(file);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<Quenvar-Q1>\n  <DeviceInfo>", 0), 0u) << text;
        // Empty records: the zero date, and the address's blank before an empty city.
        EXPECT_NE(text.find("<Address> </Address>"), std::string::npos);
        EXPECT_NE(text.find("<Day>30</Day>\n      <Month>12</Month>\n      <Year>1899</Year>"), std::string::npos);
        // The zero date 1899-12-30 lies about 45,460 days before kNow, and 45,460 / 365 truncates
        // to 124.
        EXPECT_NE(text.find("<Age>124</Age>"), std::string::npos);
        EXPECT_NE(text.find("<Weight>0.0</Weight>"), std::string::npos);
    }
    // A folder that does not exist: nothing written, no failure beyond the result.
    CPtvCtrlXml xml;
    // WriteHeader reports the failure only through its false return; the test checks nothing else.
    EXPECT_FALSE(xml.WriteHeader((dir.path() / "missing" / "Header.xml").string(), Values(), kNow));
}

TEST(PtvCtrlXml, AgeIsWholeDaysOver365)
{
    using namespace std::chrono;
    const auto before = [](int count) {
        // Builds the date that lies `count` days before kNow, letting chrono handle month lengths
        // and leap years.
        const year_month_day d{sys_days{2024y / June / 15} - days{count}};
        return PtvDateTime{int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())), 0, 0, 0};
    };
    // Thirty calendar years back is 10,958 days because of eight leap days, so 10,957 days is
    // still 30 (30.003), while 10,949 days gives 29.997 and truncates to 29.
    EXPECT_EQ(PtvAge(before(10957), kNow), 30);
    EXPECT_EQ(PtvAge(before(10949), kNow), 29);
    EXPECT_EQ(PtvAge(before(0), kNow), 0);
    // 2030-01-01 lies about 2,026 days after kNow, and -2,026 / 365 = -5.55 truncates toward zero
    // to -5.
    EXPECT_EQ(PtvAge({2030, 1, 1, 0, 0, 0}, kNow), -5);
    EXPECT_EQ(PtvAge({2024, 2, 30, 0, 0, 0}, kNow), 0);  // no such day
    EXPECT_EQ(PtvAge(PtvDateTime{}, kNow), 124);
}

}  // namespace
