// The values a save stores when another workstation stored the study since it was read here:
// what each side changed, what both changed, and the rows that cannot be merged value by value.
#include "zave/document/study_values_merge.h"

#include "zave/resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace study_values_merge_test {
namespace {

using namespace zave::study_values;

TErgoEvent StageRow(int time, int stage, const std::string& name, int systolic, int diastolic, int heartRate,
                    const std::string& load, int mets)
{
    TErgoEvent row;
    row.time = time;
    row.stage = stage;
    row.name = name;
    row.systolic = systolic;
    row.diastolic = diastolic;
    row.heartRate = heartRate;
    row.loadText = load;
    row.mets = mets;
    return row;
}

TErgoEvent CommentRow(int time, const std::string& text)
{
    return StageRow(time, -1, text, 0, 0, 110, "", -1);
}

// What both workstations read: a short test with one comment.
StudyValuesVersion ReadVersion()
{
    StudyValuesVersion v;
    TStudyData& s = v.study;
    s.m_Date = QDateTime(QDate(2024, 3, 12), QTime(9, 30));
    s.m_nPatientId = 7;
    s.m_strPatientName = QStringLiteral("Ana Lopez");
    s.m_strOperator = QStringLiteral("J. Ruiz");
    s.m_strReferring = QStringLiteral("Dr. Paz");
    s.m_nAttendantId = 3;
    s.m_strAttendantName = QStringLiteral("M. Sosa");
    s.m_strWeight = QStringLiteral("82.0");
    s.m_strHeight = QStringLiteral("1.75");
    s.m_strMedication = QStringLiteral("Atenolol");
    s.m_nStudyType = 1;
    s.m_strProtocolName = QStringLiteral("Bruce");
    s.m_strProtocolType = QStringLiteral("Treadmill");
    s.m_strPrintConfig = QStringLiteral("Default");
    v.events = {StageRow(0, 0, "Basal Parado", 0, 0, 72, "", 0),
                StageRow(60000, 1, "Stage 1", 120, 80, 98, "2.7 km/h 10%", 47),
                CommentRow(150000, "Chest pain"),
                StageRow(180000, 2, "Stage 2", 138, 82, 124, "4.0 km/h 12%", 70),
                StageRow(360000, 3, "Recovery", 140, 80, 105, "", -1)};
    return v;
}

// Every value a save writes, one a line, so that a failure names what differs.
std::vector<std::string> StoredValuesOf(const StudyValuesVersion& v)
{
    const TStudyData& s = v.study;
    std::vector<std::string> lines = {
        "date " + s.m_Date.toString(Qt::ISODate).toStdString(),
        "patient " + std::to_string(s.m_nPatientId) + " " + s.m_strPatientName.toStdString(),
        "attendant " + std::to_string(s.m_nAttendantId) + " " + s.m_strAttendantName.toStdString(),
        "institution " + std::to_string(s.m_nInstitutionId),
        // As the row keeps them: numbers.
        "weight " + QString::number(TextToNumber(s.m_strWeight)).toStdString(),
        "height " + QString::number(TextToNumber(s.m_strHeight)).toStdString(),
        "texts " + (s.m_strOperator + '|' + s.m_strReferring + '|' + s.m_strInterpretation + '|' + s.m_strMedication +
                    '|' + s.m_strAdditionalInfo + '|' + s.m_strProtocolName + '|' + s.m_strProtocolDescription +
                    '|' + s.m_strProtocolType + '|' + s.m_strObservations + '|' + s.m_strPrintConfig)
                       .toStdString(),
        "type " + std::to_string(s.m_nStudyType) + " format " + std::to_string(s.m_nSaveFormat) + " kept " +
            std::to_string(s.m_nTimeSaved),
    };
    for (const TErgoEvent& e : v.events)
        lines.push_back("row " + std::to_string(e.time) + " " + std::to_string(e.stage) + " " + e.name + " " +
                        std::to_string(e.systolic) + "/" + std::to_string(e.diastolic) + " hr " +
                        std::to_string(e.heartRate) + " mets " + std::to_string(e.mets) + " load " + e.loadText +
                        " print " + std::to_string(e.printTime) + " " + std::to_string(e.printPercentage) +
                        " ecg " + e.interpretation + " leads " + std::to_string(e.measurementLead) + " " +
                        std::to_string(e.comparisonLead));
    return lines;
}

std::vector<std::string> Listed(const std::vector<ValueChangedOnBoth>& both)
{
    std::vector<std::string> lines;
    for (const ValueChangedOnBoth& b : both)
        lines.push_back(std::string(LogNameOf(b.value)) + " " + std::to_string(b.name) + " row " +
                        std::to_string(b.row) + " (" + std::to_string(b.hereRow) + "," + std::to_string(b.thereRow) +
                        "): " + b.here + " | " + b.there);
    return lines;
}

using Change = std::function<void(StudyValuesVersion&)>;

void NoChange(StudyValuesVersion&) {}

struct MergeCase {
    const char* name;
    Change here;
    Change there;
    bool oursWhereBoth;
    // The merge, as a change of what was read.
    Change merged;
    std::vector<std::string> both;  // as Listed gives them
    bool takesTheirs;
    bool mergeable = true;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

TErgoEvent& Row(StudyValuesVersion& v, std::size_t i) { return v.events[i]; }

const MergeCase kCases[] = {
    {"WeightThereHeightHere",
     [](StudyValuesVersion& v) { v.study.m_strHeight = QStringLiteral("1.80"); },
     [](StudyValuesVersion& v) { v.study.m_strWeight = QStringLiteral("84"); },
     false,
     [](StudyValuesVersion& v) {
         v.study.m_strHeight = QStringLiteral("1.80");
         v.study.m_strWeight = QStringLiteral("84");
     },
     {},
     true},
    {"SystolicOfTwoStageRows",
     [](StudyValuesVersion& v) { Row(v, 1).systolic = 130; },
     [](StudyValuesVersion& v) { Row(v, 4).systolic = 146; },
     false,
     [](StudyValuesVersion& v) {
         Row(v, 1).systolic = 130;
         Row(v, 4).systolic = 146;
     },
     {},
     true},
    {"CommentAddedThere",
     NoChange,
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "ST depression")); },
     true,
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "ST depression")); },
     {},
     true},
    {"CommentAddedHereOneRemovedThere",
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 2, CommentRow(90000, "Dizzy")); },
     [](StudyValuesVersion& v) { v.events.erase(v.events.begin() + 2); },
     true,
     [](StudyValuesVersion& v) { Row(v, 2) = CommentRow(90000, "Dizzy"); },
     {},
     true},
    // A comment added on each side at one time: here's first, then there's, before the next stage row.
    {"CommentsOfOneTime",
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "Here's")); },
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "There's")); },
     true,
     [](StudyValuesVersion& v) {
         v.events.insert(v.events.begin() + 4, {CommentRow(200000, "Here's"), CommentRow(200000, "There's")});
     },
     {},
     true},
    {"SameCommentAddedOnBoth",
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "ST depression")); },
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "ST depression")); },
     true,
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 4, CommentRow(200000, "ST depression")); },
     {},
     false},
    {"ChangedOnBothOurs",
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("86.0");
         Row(v, 1).systolic = 130;
         Row(v, 3).mets = 75;
     },
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84");
         Row(v, 1).systolic = 135;
         Row(v, 3).mets = -1;
     },
     true,
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("86.0");
         Row(v, 1).systolic = 130;
         Row(v, 3).mets = 75;
     },
     {"weight 6900 row -1 (-1,-1): 86.0 | 84.0", "systolic pressure 6909 row 1 (1,1): 130 | 135",
      "METs 6912 row 3 (3,3): 7.5 | -"},
     false},
    {"ChangedOnBothTheirs",
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("86.0");
         v.study.m_nPatientId = 8;
         v.study.m_strPatientName = QStringLiteral("Ana Lopes");
         Row(v, 1).systolic = 130;
     },
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84");
         v.study.m_nPatientId = 9;
         v.study.m_strPatientName = QStringLiteral("Bea Diaz");
         Row(v, 1).systolic = 135;
     },
     false,
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84");
         v.study.m_nPatientId = 9;
         v.study.m_strPatientName = QStringLiteral("Bea Diaz");
         Row(v, 1).systolic = 135;
     },
     {"patient 6926 row -1 (-1,-1): Ana Lopes | Bea Diaz", "weight 6900 row -1 (-1,-1): 86.0 | 84.0",
      "systolic pressure 6909 row 1 (1,1): 130 | 135"},
     true},
    {"ChangedOnBothToTheSame",
     [](StudyValuesVersion& v) {
         Row(v, 4).systolic = 146;
         Row(v, 3).interpretation = "ST depression 1 mm";
         v.study.m_Date = QDateTime(QDate(2024, 3, 12), QTime(9, 35));
     },
     [](StudyValuesVersion& v) {
         Row(v, 4).systolic = 146;
         Row(v, 3).interpretation = "ST depression 1 mm";
         v.study.m_Date = QDateTime(QDate(2024, 3, 12), QTime(9, 35));
     },
     false,
     [](StudyValuesVersion& v) {
         Row(v, 4).systolic = 146;
         Row(v, 3).interpretation = "ST depression 1 mm";
         v.study.m_Date = QDateTime(QDate(2024, 3, 12), QTime(9, 35));
     },
     {},
     false},
    // The document writes "84.0", the database gives back "84": one value.
    {"OneNumberSpelledTwoWays",
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84.0");
         v.study.m_strHeight = QStringLiteral("1.750");
     },
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84,0");
         v.study.m_strHeight = QStringLiteral("1.75");
     },
     false,
     [](StudyValuesVersion& v) {
         v.study.m_strWeight = QStringLiteral("84.0");
         v.study.m_strHeight = QStringLiteral("1.750");
     },
     {},
     false},
    // Read back as "82", shown here as "82.0": not a change here, so there's correction stands.
    {"SpellingIsNoChange",
     [](StudyValuesVersion& v) { v.study.m_strWeight = QStringLiteral("82.00"); },
     [](StudyValuesVersion& v) { v.study.m_strWeight = QStringLiteral("84"); },
     true,
     [](StudyValuesVersion& v) { v.study.m_strWeight = QStringLiteral("84"); },
     {},
     true},
    {"ChangedBackHere",
     [](StudyValuesVersion& v) {
         // Corrected, then corrected back.
         v.study.m_strHeight = QStringLiteral("1.80");
         v.study.m_strHeight = QStringLiteral("1.75");
         Row(v, 1).heartRate = 99;
         Row(v, 1).heartRate = 98;
     },
     [](StudyValuesVersion& v) {
         v.study.m_strHeight = QStringLiteral("1.78");
         Row(v, 1).heartRate = 101;
     },
     true,
     [](StudyValuesVersion& v) {
         v.study.m_strHeight = QStringLiteral("1.78");
         Row(v, 1).heartRate = 101;
     },
     {},
     true},
    {"CommentRemovedHereChangedThereOurs",
     [](StudyValuesVersion& v) { v.events.erase(v.events.begin() + 2); },
     [](StudyValuesVersion& v) { Row(v, 2).interpretation = "Pain at rest"; },
     true,
     [](StudyValuesVersion& v) { v.events.erase(v.events.begin() + 2); },
     {"comment row 6897 row -1 (-1,2):  | Chest pain"},
     false},
    {"CommentRemovedHereChangedThereTheirs",
     [](StudyValuesVersion& v) { v.events.erase(v.events.begin() + 2); },
     [](StudyValuesVersion& v) { Row(v, 2).interpretation = "Pain at rest"; },
     false,
     [](StudyValuesVersion& v) { Row(v, 2).interpretation = "Pain at rest"; },
     {"comment row 6897 row 2 (-1,2):  | Chest pain"},
     true},
    {"CommentChangedHereRemovedThereOurs",
     [](StudyValuesVersion& v) { Row(v, 2).printTime = 152000; },
     [](StudyValuesVersion& v) { v.events.erase(v.events.begin() + 2); },
     true,
     [](StudyValuesVersion& v) { Row(v, 2).printTime = 152000; },
     {"comment row 6897 row 2 (2,-1): Chest pain | "},
     false},
    // Two comments of one time and text pair in their order: here changed the first, there
    // removed the second.
    {"TwinComments",
     [](StudyValuesVersion& v) {
         v.events.insert(v.events.begin() + 3, CommentRow(150000, "Chest pain"));
         Row(v, 2).heartRate = 115;
     },
     [](StudyValuesVersion& v) { v.events.insert(v.events.begin() + 3, CommentRow(150000, "Chest pain")); },
     true,
     [](StudyValuesVersion& v) {
         v.events.insert(v.events.begin() + 3, CommentRow(150000, "Chest pain"));
         Row(v, 2).heartRate = 115;
     },
     {},
     false},
    // The test went on there since it was read here: its next stage row is there's.
    {"TheTestWentOnThere",
     [](StudyValuesVersion& v) { v.study.m_strHeight = QStringLiteral("1.80"); },
     [](StudyValuesVersion& v) { v.events.push_back(StageRow(400000, 4, "Recovery 2", 130, 80, 95, "", -1)); },
     true,
     [](StudyValuesVersion& v) {
         v.study.m_strHeight = QStringLiteral("1.80");
         v.events.push_back(StageRow(400000, 4, "Recovery 2", 130, 80, 95, "", -1));
     },
     {},
     true},
    // Both hold the row the test went on to since the version read (a save whose answer was lost).
    {"TheTestWentOnOnBoth",
     [](StudyValuesVersion& v) { v.events.push_back(StageRow(400000, 4, "Recovery 2", 130, 80, 95, "", -1)); },
     [](StudyValuesVersion& v) { v.events.push_back(StageRow(400000, 4, "Recovery 2", 130, 80, 95, "", -1)); },
     true,
     [](StudyValuesVersion& v) { v.events.push_back(StageRow(400000, 4, "Recovery 2", 130, 80, 95, "", -1)); },
     {},
     false},
    // Another recording, or its signal kept otherwise: nothing is merged.
    {"StageRowAtAnotherTimeHere",
     [](StudyValuesVersion& v) { Row(v, 3).time = 181000; },
     NoChange,
     true,
     [](StudyValuesVersion& v) { Row(v, 3).time = 181000; },
     {},
     false,
     false},
};

class StudyValuesMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(StudyValuesMerge, StoresEachSidesChangesAndListsThoseOfBoth)
{
    const MergeCase& c = GetParam();
    const StudyValuesVersion base = ReadVersion();
    StudyValuesVersion here = base, there = base, expected = base;
    c.here(here);
    c.there(there);
    c.merged(expected);

    const MergedStudyValues result = MergeStudyValues(base, here, there, c.oursWhereBoth);

    EXPECT_EQ(result.mergeable, c.mergeable);
    EXPECT_EQ(StoredValuesOf(result.merged), StoredValuesOf(expected));
    EXPECT_EQ(Listed(result.both), c.both);
    EXPECT_EQ(result.takesTheirs, c.takesTheirs);
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyValuesMerge, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// The save format is a value like the others, and a window is a place in the signal a format
// keeps: a version's windows are laid out again for the format the result keeps, and where both
// changed the format the windows go with the one the answer keeps. The study was stored whole.
TEST(StudyValuesMergeFormat, TheFormatIsAValueAndTheWindowsFollowIt)
{
    // Each stage's window in a layout: stage 2 ends at 180000, the comment lying in stage 1.
    const auto laidOut = [](StudyValuesVersion& v, int format, int seconds, std::vector<int> windows) {
        v.study.m_nSaveFormat = SHORT(format);
        v.study.m_nTimeSaved = SHORT(seconds);
        for (std::size_t k = 0; k < windows.size(); ++k)
            Row(v, std::vector<std::size_t>{0, 1, 3}[k]).printTime = windows[k];
    };
    const auto whole = [&](StudyValuesVersion& v) { laidOut(v, 0, 0, {0, 60000, 180000}); };
    const auto standard = [&](StudyValuesVersion& v) { laidOut(v, 1, 10, {50000, 170000, 350000}); };
    const auto summary = [&](StudyValuesVersion& v) { laidOut(v, 2, 20, {50000, 160000, 340000}); };
    const auto weight = [](StudyValuesVersion& v) { v.study.m_strWeight = QStringLiteral("84.0"); };
    const struct {
        const char* what;
        Change here, there;
        bool ours;
        Change merged;
        std::size_t both;  // values listed as changed on both
        std::vector<std::pair<int, int>> beatsLost = {};
    } cases[] = {
        {"ours Standard, their weight", standard, weight, false, [&](StudyValuesVersion& v) { standard(v), weight(v); }, 0},
        {"their Standard, our weight", weight, standard, true, [&](StudyValuesVersion& v) { standard(v), weight(v); }, 0},
        // Their window where only the whole recording prints it is laid out again for Standard.
        {"their window, our Standard", standard, [](StudyValuesVersion& v) { Row(v, 1).printTime = 100000; }, true,
         standard, 0},
        // A window of theirs that Standard prints too is theirs.
        {"their window Standard prints, our Standard", standard,
         [](StudyValuesVersion& v) { Row(v, 1).printTime = 175000; }, true,
         [&](StudyValuesVersion& v) { standard(v), Row(v, 1).printTime = 175000; }, 0},
        // A beat chosen in the whole layout is the moment chosen, placed in Standard's window where
        // Standard keeps it, else the default beat, told.
        {"our beat Standard keeps, their Standard",
         [](StudyValuesVersion& v) { Row(v, 3).printTime = 345000, Row(v, 3).printPercentage = 12; }, standard, true,
         [&](StudyValuesVersion& v) { standard(v), Row(v, 3).printTime = 350600, Row(v, 3).printPercentage = 5; }, 0},
        {"our beat Standard does not keep, their Standard", [](StudyValuesVersion& v) { Row(v, 1).printPercentage = 9; },
         standard, true, [&](StudyValuesVersion& v) { standard(v), Row(v, 1).printPercentage = 6; }, 0, {{1, 67200}}},
        {"both, ours", summary, standard, true, summary, 1},
        {"both, theirs", summary, standard, false, standard, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StudyValuesVersion base = ReadVersion();
        whole(base);
        StudyValuesVersion here = base, there = base, expected = base;
        c.here(here);
        c.there(there);
        c.merged(expected);
        const MergedStudyValues merged = MergeStudyValues(base, here, there, c.ours);
        ASSERT_TRUE(merged.mergeable);
        EXPECT_EQ(StoredValuesOf(merged.merged), StoredValuesOf(expected));
        EXPECT_EQ(merged.beatsLost, c.beatsLost);
        ASSERT_EQ(merged.both.size(), c.both);
        if (c.both) {
            EXPECT_EQ(merged.both[0].value, StudyValue::SaveFormat);
        }
    }
}

// The English texts while it lives.
class InEnglish {
public:
    InEnglish()
    {
        const auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        EXPECT_TRUE(english.library) << english.error;
        zave::resources::SetResourceLibrary(english.library);
    }
    ~InEnglish() { zave::resources::SetResourceLibrary(nullptr); }
};

// A line sets two values side by side only where their texts differ, and each text is true: a
// date to the second where the minute reads the same (the database keeps no fraction of a second),
// a window as the moment its page prints from, to the millisecond where the seconds read the same.
TEST(StudyValuesTexts, ALineOnlyWhereTheTextsDifferEachAsPreciseAsTheDifferenceNeeds)
{
    const InEnglish english;
    const auto at = [](int minute, int second, int ms) {
        return [=](StudyValuesVersion& v) {
            v.study.m_Date = QDateTime(QDate(2024, 3, 12), QTime(9, minute, second, ms));
        };
    };
    const auto window = [](std::size_t row, int start) {
        return [=](StudyValuesVersion& v) { Row(v, row).printTime = start; };
    };
    // Stored as a summary of 5 s: the first stage (0 to 60 s) keeps 55 s on, which its page prints from.
    const auto summary = [](StudyValuesVersion& v) {
        v.study.m_nSaveFormat = 2;
        v.study.m_nTimeSaved = 5;
    };
    const struct {
        const char* what;
        Change a, b;
        std::vector<std::string> lines;  // as Listed gives them
        bool same = false;               // SameValues
    } cases[] = {
        {"a date held to the millisecond", at(30, 12, 400), at(30, 12, 0), {}, true},
        {"a date within the minute", at(30, 12, 0), at(30, 48, 0),
         {"date 6927 row -1 (-1,-1): 12/03/2024 09:30:12 | 12/03/2024 09:30:48"}},
        {"a date of another minute", at(30, 12, 0), at(31, 12, 0),
         {"date 6927 row -1 (-1,-1): 12/03/2024 09:30 | 12/03/2024 09:31"}},
        {"windows before the recording's start", window(0, -7000), window(0, 0), {}},
        {"windows before the stored signal", [&](StudyValuesVersion& v) { summary(v), window(0, 50000)(v); },
         [&](StudyValuesVersion& v) { summary(v), window(0, 54000)(v); }, {}},
        {"one window stored whole and as a summary", NoChange, summary,
         {"save format 7010 row -1 (-1,-1): Complete | Summary (5 s per stage)",
          "print time 6915 row 0 (0,0): 00:50 | 00:55"}},
        {"windows within a second", window(1, 62200), window(1, 62700),
         {"print time 6915 row 1 (1,1): 01:02.200 | 01:02.700"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each window where a summary of 5 s keeps it too, but the first stage's.
        StudyValuesVersion a = ReadVersion();
        for (std::size_t row = 0; row < a.events.size(); ++row)
            Row(a, row).printTime = std::vector<int>{50000, 175000, 175000, 355000, 360000}[row];
        StudyValuesVersion b = a;
        c.a(a);
        c.b(b);
        EXPECT_EQ(Listed(Differences(a, b)), c.lines);
        EXPECT_EQ(SameValues(a, b), c.same);
    }
}

// The question about a save format both workstations changed says what Yes (this workstation's
// format) and No (the stored one) keep of the recording, where the two keep different stretches.
TEST(StudyValuesTexts, EachAnswerToBothFormatsSaysWhatItKeepsOfTheRecording)
{
    const InEnglish english;
    const auto format = [](SHORT mode, SHORT seconds) {
        TStudyData s;
        s.m_nSaveFormat = mode;
        s.m_nTimeSaved = seconds;
        return s;
    };
    const TStudyData complete = format(0, 0), standard = format(1, 10);
    const struct {
        const char* what;
        TStudyData here, there;
        const char *yes, *no;  // none: nothing said
    } cases[] = {
        {"Standard here, Complete stored", standard, complete, "the stored recording is cut to 10 s per stage",
         "the whole recording stays"},
        {"Complete here, Standard stored", complete, standard, "the whole recording is stored",
         "the stored recording stays at 10 s per stage"},
        {"a longer summary here", format(2, 20), standard, "the recording is stored with 20 s per stage",
         "the stored recording stays at 10 s per stage"},
        {"a shorter summary here", format(2, 5), format(2, 20), "the stored recording is cut to 5 s per stage",
         "the stored recording stays at 20 s per stage"},
        {"Standard and a summary of 10 s keep the same", standard, format(2, 10), nullptr, nullptr},
        {"a summary without its seconds keeps 10", format(2, 0), standard, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto kept = RecordingKeptByAnswers(c.here, c.there);
        ASSERT_EQ(kept.has_value(), c.yes != nullptr);
        if (kept) {
            EXPECT_EQ(kept->first, c.yes);
            EXPECT_EQ(kept->second, c.no);
        }
    }
}

// Where one side changed nothing, the other is stored as it is, and nobody is asked.
class StudyValuesMergeOneSide : public StudyValuesMerge {};

TEST_P(StudyValuesMergeOneSide, StoresTheOtherSide)
{
    const MergeCase& c = GetParam();
    const StudyValuesVersion base = ReadVersion();
    for (const Change& change : {c.here, c.there}) {
        StudyValuesVersion changed = base;
        change(changed);
        for (const bool ours : {true, false}) {
            const MergedStudyValues kept = MergeStudyValues(base, changed, base, ours);
            EXPECT_EQ(StoredValuesOf(kept.merged), StoredValuesOf(changed));
            EXPECT_TRUE(kept.both.empty());
            EXPECT_FALSE(kept.takesTheirs);

            const MergedStudyValues taken = MergeStudyValues(base, base, changed, ours);
            EXPECT_EQ(StoredValuesOf(taken.merged), StoredValuesOf(changed));
            EXPECT_TRUE(taken.both.empty());
            EXPECT_EQ(taken.takesTheirs, StoredValuesOf(changed) != StoredValuesOf(base));
        }
    }
}

std::vector<MergeCase> MergeableCases()
{
    std::vector<MergeCase> cases;
    for (const MergeCase& c : kCases)
        if (c.mergeable)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyValuesMergeOneSide, ::testing::ValuesIn(MergeableCases()),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace study_values_merge_test
