// The report editor's exchange file and heart-rate file against hand-made bytes.

#include "zave/database/database_settings.h"
#include "zave/database/laudo_exchange.h"
#include "laudo_test_study.h"

#include "zave/testing/temp_data_root.h"
#include "zave/testing/file_bytes.h"

#include <zave/paths.h>
#include <zave/registry.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using zave::testing::ReadFile;

namespace {

using laudotest::Event;
using laudotest::FakeStudy;

// The fixed "now", 29 February 2024 at 08:00, which a study without a date takes as its date.
const QDateTime kNow(QDate(2024, 2, 29), QTime(8, 0));

// The value of one key line of the file, or "missing".
std::string Line(const std::string& bytes, const std::string& key)
{
    // Searching for a CRLF before the key, so that "id=" does not match inside "PatID=". Every key
    // follows a line break, since "[Laudo]" opens the file.
    const std::string start = "\r\n" + key + "=";
    const auto at = bytes.find(start);
    if (at == std::string::npos)
        return "missing";
    const auto from = at + start.size();
    // If the value has no line break after it, find gives npos and substr takes the rest of the
    // text.
    return bytes.substr(from, bytes.find("\r\n", from) - from);
}

TEST(LaudoExchange, StudyIsWrittenLineByLineInWindowsLatin1)
{
    FakeStudy study;
    // Form returns the bytes of both files. Nothing is written to disk here.
    const LaudoExchangeBytes bytes = CLaudoExchange::Form(study, kNow);
    // Each line ends in CRLF, and the accented letters are single Windows Latin-1 bytes.
    EXPECT_EQ(bytes.exchange,
              "[Laudo]\r\n"
              "load=si\r\n"
              "Language = 2\r\n"
              "id=17\r\n"
              "nombrePaciente=Jo\xe3o D'\xc1vila\r\n"
              "PatID=PT-123\r\n"
              "edad=40\r\n"
              "altura=0\r\n"
              "peso=72\r\n"
              "sexo=m\r\n"
              "imc=30\r\n"
              "referente=Dra. Pe\xf1" "a\r\n"
              "VO2ConsMax= 8.3\r\n"
              "medico=Dr. Jos\xe9 N\xfa\xf1" "ez\r\n"
              "fechaDia=15\r\n"
              "fechaMes=6\r\n"
              "fechaAno=2023\r\n"
              "duracion=9\r\n"
              "protocolo=Bruce\r\n"
              "detencionEtapa=Basal\r\n"
              "detencionMinuto=9\r\n"
              "detencionSegundos=545\r\n"
              "paSisAntesAcostado=0\r\n"
              "paDiaAntesAcostado=0\r\n"
              "paSisAntesSentado=0\r\n"
              "paDiaAntesSentado=0\r\n"
              "paSisAntesDepie=150\r\n"
              "paDiaAntesDepie=85\r\n"
              "paSisMaxima=190\r\n"
              "paDiaMaxima=95\r\n"
              "segmentoSTJ=0\r\n"
              "segmentoSTY=0\r\n"
              "fcAlcanzada=165\r\n"
              "fcReposo=72\r\n"
              "disRecorrida=0\r\n"
              "PAPoints=2\r\n"
              "PASist0=150\r\nPADias0=85\r\n"
              "PASist1=190\r\nPADias1=95\r\n");
    // The attendant's name is read anew and kept as the study's.
    EXPECT_EQ(study.askedAttendant, 4);
    // The attendant's name is asked for four times in forming the file, and the name is stored
    // back as the study's.
    EXPECT_EQ(study.keptAttendant, QStringLiteral("Dr. José Núñez"));
    // With this study as set up, no trend is computed, and the heart-rate bytes hold only "-1".
    EXPECT_EQ(study.trendsComputed, 0);
    EXPECT_EQ(bytes.heartRate, "-1\r\n");
}

// Each case starts from a new FakeStudy, changes one thing, and checks only the keys it lists.
// "missing" means the key must be absent.
TEST(LaudoExchange, EdgesOfTheStudy)
{
    const struct {
        const char* what;
        std::function<void(FakeStudy&)> change;
        std::vector<std::pair<std::string, std::string>> lines;
    } cases[] = {
        {"no events",
         [](FakeStudy& s) { s.events.clear(); },
         {{"duracion", "0"}, {"detencionEtapa", ""}, {"detencionMinuto", ""}, {"detencionSegundos", ""},
          {"paSisMaxima", "0"}, {"paDiaMaxima", "0"}, {"fcAlcanzada", "0"}, {"fcReposo", "0"}, {"PAPoints", "0"},
          {"PASist0", "missing"}}},
        {"one event has no duration",
         [](FakeStudy& s) { s.events.resize(1); },
         {{"duracion", "0"}, {"detencionMinuto", "0"}, {"PAPoints", "0"}}},
        {"events out of order give no duration, not a wrapped-round one",
         [](FakeStudy& s) { std::swap(s.events.front(), s.events.back()); },
         {{"duracion", "0"}, {"detencionEtapa", "Test completed"}, {"detencionSegundos", "0"}}},
        {"each basal position the pressures of its line; each stage's line the reading that closed it",
         [](FakeStudy& s) {
             // Lying 120/80, seated 125/82, standing 130/85, stored as Start Test stores them.
             s.events = {Event(0, 0, 0, "Basal Acostado", 70), Event(0, 120, 80, "Basal Sentado", 70),
                         Event(0, 125, 82, "Basal Parado", 70), Event(10000, 130, 85, "Pre-effort", 74),
                         Event(40000, 0, 0, "Dizzy", 80), Event(190000, 142, 84, "Stage 1", 120)};
             // The stage numbers: Pre-effort is 1 and Stage 1 is 2. Dizzy takes -1, so it closes
             // no stage.
             s.events[3].stage = 1;
             s.events[4].stage = -1;
             s.events[5].stage = 2;
         },
         {{"paSisAntesAcostado", "120"}, {"paDiaAntesAcostado", "80"}, {"paSisAntesSentado", "125"},
          {"paDiaAntesSentado", "82"}, {"paSisAntesDepie", "130"}, {"paDiaAntesDepie", "85"}, {"PAPoints", "4"},
          {"PASist0", "120"}, {"PASist3", "142"}, {"PADias3", "84"}, {"PASist4", "missing"}}},
        {"a tenth that rounds up", [](FakeStudy& s) { s.weight = 72.96f; }, {{"peso", "73"}}},
        {"height as typed", [](FakeStudy& s) { s.height = QStringLiteral("1,75"); }, {{"altura", "1,75"}}},
        {"a woman", [](FakeStudy& s) { s.patient.sex = QStringLiteral("Female"); }, {{"sexo", "f"}}},
        {"sex as the column keeps it", [](FakeStudy& s) { s.patient.sex = QStringLiteral("M"); }, {{"sexo", "m"}}},
        {"a day before the birthday counts the leap days",
         [](FakeStudy& s) { s.date = QDateTime(QDate(2023, 6, 19), QTime(23, 59)); },
         {{"edad", "40"}, {"fechaDia", "19"}}},
        {"no patient row: empty fields, age from the zero date",
         [](FakeStudy& s) { s.hasPatient = false; },
         {{"PatID", ""}, {"edad", "123"}, {"sexo", "f"}}},
        {"a study without a date takes the present moment",
         [](FakeStudy& s) { s.date = QDateTime(); },
         {{"fechaDia", "29"}, {"fechaMes", "2"}, {"fechaAno", "2024"}}},
        {"a line break in a text never starts a key",
         [](FakeStudy& s) { s.referring = QStringLiteral("Dr. X\r\nid=99"); },
         {{"referente", "Dr. X  id=99"}, {"id", "17"}}},
        {"a character Windows Latin-1 lacks", [](FakeStudy& s) { s.protocol = QStringLiteral("Bruce →"); },
         {{"protocolo", "Bruce ?"}}},
        {"medication and additional information, a key a line, trailing blank lines dropped",
         [](FakeStudy& s) {
             // Medication mixes CRLF and LF. It gives three lines, including the blank one in the
             // middle, while the trailing blank lines are dropped.
             s.medication = QStringLiteral("Atenolol 50 mg\r\n\r\nAAS 100 mg\n\n");
             s.additionalInfo = QStringLiteral("Marcapasos");
         },
         {{"n_Medicamentos", "3"}, {"Medicamentos0", "Atenolol 50 mg"}, {"Medicamentos1", ""},
          {"Medicamentos2", "AAS 100 mg"}, {"Medicamentos3", "missing"}, {"n_Comentarios", "1"},
          {"Comentarios0", "Marcapasos"}}},
        {"none typed: no memo keys", [](FakeStudy& s) { s.additionalInfo = QStringLiteral(" \n"); },
         {{"n_Medicamentos", "missing"}, {"n_Comentarios", "missing"}}},
    };
    // Line finds each key in the exchange bytes alone.
    for (const auto& c : cases) {
        FakeStudy study;
        c.change(study);
        const std::string bytes = CLaudoExchange::Form(study, kNow).exchange;
        for (const auto& [key, value] : c.lines)
            EXPECT_EQ(Line(bytes, key), value) << c.what << ": " << key;
    }
}

TEST(LaudoExchange, HeartRateFileHoldsItsCountAndThatManyValues)
{
    // 125 values: 70.9, 71.4, 71.9 and so on, half a beat per second apart.
    std::vector<double> rates;
    for (int s = 0; s < 125; ++s)
        rates.push_back(70.9 + s * 0.5);
    const struct {
        const char* what;
        int beats;
        long long lastR;
        int seconds;
        std::vector<double> series;
        std::string bytes;  // empty: the 124 values of `rates`
    } cases[] = {
        {"no beats", 0, 125400, 125, rates, "-1\r\n"},
        {"the first minute only", 300, 60000, 125, rates, "-1\r\n"},
        {"a beat count past 16 bits wraps as the analyser keeps it", 65536, 125400, 125, rates, "-1\r\n"},
        {"a trend of one second", 300, 60001, 1, {80}, "-1\r\n"},
        {"values truncated toward zero and held to 16 bits", 300, 61000, 4, {80.9, -3.7, 40000.0, 99},
         "3\r\n80\r\n-3\r\n32767\r\n"},
        {"a series shorter than its seconds", 300, 61000, 10, {81, 82}, "2\r\n81\r\n82\r\n"},
        {"the last R wave at frame 125,400", 300, 125400, 125, rates, ""},
    };
    // The beat count, the frame of the last R wave, and the trend are the only inputs this test
    // varies.
    for (const auto& c : cases) {
        FakeStudy study;
        study.beats = c.beats;
        study.lastR = c.lastR;
        study.trend = {c.seconds, c.series};
        const std::string bytes = CLaudoExchange::Form(study, kNow).heartRate;
        if (!c.bytes.empty()) {
            EXPECT_EQ(bytes, c.bytes) << c.what;
            continue;
        }
        // The expected file is the count 124 followed by each rate truncated, so 70.9 gives 70 and
        // 71.4 gives 71.
        std::string expected = "124\r\n";
        for (int s = 0; s < 124; ++s)
            expected += std::to_string(static_cast<int>(70.9 + s * 0.5)) + "\r\n";
        EXPECT_EQ(bytes, expected) << c.what;
        // Only the full case computes the trend, and only once.
        EXPECT_EQ(study.trendsComputed, 1);
    }
}

TEST(LaudoExchange, FilesAreWrittenWhereTheSettingsSayAndAFailureLeavesNoOldData)
{
    zave::testing::TempDir dir;
    CRegKey key;
    // The exchange file's path comes from the setting LaudoComunicationFile.
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("LaudoComunicationFile", "c:\\laudo\\comunica.dat"), ERROR_SUCCESS);
    const LaudoExchangePaths paths = LaudoExchangePaths::FromSettings();
    // The drive and folders of the Windows path become folders under the data root, and the
    // heart-rate file takes the exchange file's name with "Measurements.txt".
    EXPECT_EQ(paths.exchange, zave::paths::DataRoot() / "c" / "laudo" / "comunica.dat");
    EXPECT_EQ(paths.heartRate, zave::paths::DataRoot() / "c" / "laudo" / "comunicaMeasurements.txt");

    FakeStudy study;
    study.beats = 300;
    study.lastR = 61000;
    // Three seconds of trend with the last R wave at frame 61000 give the two values 80 and 81.
    study.trend = {3, {80, 81, 82}};
    QString error;
    // TRUE and FALSE are the Windows BOOL values for the second argument.
    ASSERT_TRUE(CLaudoExchange::Write(study, TRUE, paths, &error, kNow)) << error.toStdString();
    EXPECT_EQ(ReadFile(paths.exchange), CLaudoExchange::Form(study, kNow).exchange);
    EXPECT_EQ(ReadFile(paths.heartRate), "2\r\n80\r\n81\r\n");

    // An exchange file that cannot be written: the last study's files are gone, not kept.
    LaudoExchangePaths blocked = paths;
    // A plain file named "not-a-folder" stands where the exchange file's folder should be, so
    // creating the folder fails.
    blocked.exchange = dir.path() / "not-a-folder" / "comunica.dat";
    { std::ofstream(dir.path() / "not-a-folder") << "x"; }
    EXPECT_FALSE(CLaudoExchange::Write(study, FALSE, blocked, &error, kNow));
    EXPECT_FALSE(error.isEmpty());
    // After the failure, the heart-rate file of the previous study reads back empty.
    EXPECT_EQ(ReadFile(paths.heartRate), "");
}

}  // namespace
