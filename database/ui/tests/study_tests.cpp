// The New Study dialog's rules, the study search's filters and dates, and a stored study read
// back with its signal, on every engine.

#include "ui_test_support.h"

#include "zave/database/ui/study_actors.h"
#include "zave/database/ui/study_search.h"
#include "zave/database/ui/texts.h"
#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

using zave::testing::FakeSamplerBlocks;
using zave::testing::WordOf;
using uitest::UiDatabaseTest;

// Checks the New Study dialog's rules for choosing or typing a patient and attendant, the buttons
// that follow, list refills and text limits. It also checks height and weight parsing, the date
// rules of the study search, and a study stored, read back and deleted through the database. The
// rule tests drive CStudyActors directly: they set lists, signal selections or typing, then read
// GetButtons and call Accept or CheckLimits. A returned EditorRefusal means OK is refused, and an
// empty optional means the chosen IDs were written. The StudySearchTest fixture stores studies
// with signal files from a fake sampler, searches them by filters and dates, and deletes and
// replays pending entries against them; each of its tests runs once per database engine.
std::vector<ActorEntry> People(std::initializer_list<const char*> names)
{
    std::vector<ActorEntry> entries;
    int id = 10;
    // IDs count up from 10. The braced list is evaluated left to right, so id++ runs before arg
    // and each entry's ID text carries the next number: the first entry is ID 10 with D11, which
    // the exact-match search further down relies on.
    for (const char* name : names)
        entries.push_back({QString::fromUtf8(name), id++, QStringLiteral("D%1").arg(id)});
    return entries;
}

// The expectations show the split is at the first comma only. The rest, with its leading space,
// goes first, then a comma and space, then the family name. A name without a comma just gains a
// trailing comma and space, and false returns the text unchanged.
TEST(StudyActorsRules, ListTextPutsTheFirstNameFirstWhenAsked)
{
    EXPECT_EQ(ActorListText(QStringLiteral("Muñoz, José"), false), QStringLiteral("Muñoz, José"));
    EXPECT_EQ(ActorListText(QStringLiteral("Muñoz, José"), true), QStringLiteral(" José, Muñoz"));
    EXPECT_EQ(ActorListText(QStringLiteral("Madonna"), true), QStringLiteral("Madonna, "));
    EXPECT_EQ(ActorListText(QStringLiteral("Gil, Ana, Sr."), true), QStringLiteral(" Ana, Sr., Gil"));
}

// Acceptance needs both a patient and an attendant chosen from their lists. Typing into a box
// drops its choice, and Accept writes the chosen IDs only when it returns no refusal.
TEST(StudyActorsRules, ButtonsFollowTheChoicesAndTypingWithdrawsThem)
{
    CStudyActors rules;
    rules.SetPatients(People({"Gil, Ana", "Ruiz, Luis"}));
    rules.SetAttendants(People({"Paz, Eva"}), 5);  // the last position is no longer in the list
    // An out-of-range position chooses nothing (-1), so New Attendant stays on and OK off.
    EXPECT_EQ(rules.AttendantIndex(), -1);
    EXPECT_TRUE(rules.GetButtons().newAttendant);
    EXPECT_FALSE(rules.GetButtons().ok);

    rules.PatientSelected(1);
    // Selecting puts the entry's list text in the box and swaps New for Edit.
    EXPECT_EQ(rules.m_PatientText, QStringLiteral("Ruiz, Luis"));
    EXPECT_FALSE(rules.GetButtons().newPatient);
    EXPECT_TRUE(rules.GetButtons().editPatient);
    EXPECT_FALSE(rules.GetButtons().ok);  // no attendant yet
    rules.AttendantSelected(0);
    EXPECT_TRUE(rules.GetButtons().ok);
    EXPECT_TRUE(rules.GetButtons().editAttendant);

    // Typing, even a name of the list, withdraws the choice at once.
    rules.PatientTyped();
    EXPECT_TRUE(rules.GetButtons().newPatient);
    EXPECT_FALSE(rules.GetButtons().editPatient);
    EXPECT_FALSE(rules.GetButtons().ok);
    // A value from Accept is a refusal, given here because the patient choice was withdrawn.
    EXPECT_TRUE(rules.Accept().has_value());

    rules.PatientSelected(0);
    // Accepted: both IDs are 10 because each People list starts at 10 and the first entry of each
    // was chosen.
    ASSERT_FALSE(rules.Accept().has_value());
    EXPECT_EQ(rules.m_PatientId, 10);
    EXPECT_EQ(rules.m_AttendantId, 10);
}

// After a new patient is created, the rules choose the entry whose whole list text equals the
// typed name, ignoring case. So "ruiz, luis" picks Ruiz, Luis at 1, not Ruiz, Luisa. New stays off
// even when nothing matches, and OK follows the match.
TEST(StudyActorsRules, NewPersonIsChosenOnlyWhenTheListShowsItsName)
{
    CStudyActors rules;
    rules.SetAttendants(People({"Paz, Eva"}), 0);
    rules.PatientCreated(People({"Gil, Ana", "Ruiz, Luis", "Ruiz, Luisa"}), QStringLiteral("ruiz, luis"));
    EXPECT_EQ(rules.PatientIndex(), 1);
    EXPECT_FALSE(rules.GetButtons().newPatient);
    EXPECT_TRUE(rules.GetButtons().ok);

    // With the first names first the new "family, first" text matches nothing: OK waits.
    rules.PatientCreated(People({" Ana, Gil", " Luis, Ruiz"}), QStringLiteral("Ruiz, Luis"));
    EXPECT_EQ(rules.PatientIndex(), -1);
    EXPECT_FALSE(rules.GetButtons().newPatient);
    EXPECT_FALSE(rules.GetButtons().ok);

    // An edited or searched person is found by the last entry with its ID text.
    std::vector<ActorEntry> twins = People({"Gil, Ana", "Gil, Ana", "Paz, Eva"});
    // Two entries now share the ID text D11; PatientEdited must pick the later one, index 1.
    twins[1].dni = twins[0].dni;
    rules.PatientEdited(twins, twins[0].dni);
    EXPECT_EQ(rules.PatientIndex(), 1);
    rules.PatientFound(QStringLiteral("Nobody"), QStringLiteral("d11"));  // the ID text must match exactly
    // A failed search still writes the given text into the box while choosing nothing.
    EXPECT_EQ(rules.PatientIndex(), -1);
    EXPECT_EQ(rules.m_PatientText, QStringLiteral("Nobody"));
}

// A list the database could not give is empty until it is read again; the refill keeps what was
// typed, and chooses the attendant chosen last only where nothing was typed, as the opening does.
TEST(StudyActorsRules, AnUnreadListIsEmptyUntilItsRefillWhichKeepsWhatWasTyped)
{
    // Runs once with nothing typed and once with text typed, since the refill decides the
    // attendant choice by whether its box is empty.
    for (const char* typed : {"", "Costa"}) {
        SCOPED_TRACE(typed);
        CStudyActors rules;
        rules.SetPatients(People({"Gil, Ana"}));
        rules.PatientSelected(0);
        rules.SetAttendants({}, 0);
        // Marking a list unread empties it and drops its choice, so the patient chosen above is
        // lost and Edit and OK go off.
        rules.ListUnread(ActorList::Attendants);
        rules.ListUnread(ActorList::Patients);
        EXPECT_TRUE(rules.IsUnread(ActorList::Patients));
        EXPECT_TRUE(rules.Patients().empty());
        EXPECT_EQ(rules.PatientIndex(), -1);
        EXPECT_FALSE(rules.GetButtons().editPatient);
        EXPECT_FALSE(rules.GetButtons().ok);

        // Typing is simulated by writing both box texts directly; the attendant list was emptied,
        // so nothing is chosen there.
        rules.m_PatientText = rules.m_AttendantText = QString::fromLatin1(typed);
        rules.SetPatients(People({"Gil, Ana", "Ruiz, Luis"}));
        // Position 0 is the attendant chosen last. It is taken only when the attendant box is
        // empty, and its name then replaces the box text.
        rules.AttendantsRefilled(People({"Paz, Eva"}), 0);
        EXPECT_FALSE(rules.IsUnread(ActorList::Patients));
        EXPECT_FALSE(rules.IsUnread(ActorList::Attendants));
        EXPECT_EQ(rules.Patients().size(), 2u);
        // The patient refill chooses nothing, so the earlier patient choice is not restored and
        // the typed text stays.
        EXPECT_EQ(rules.PatientIndex(), -1);
        EXPECT_EQ(rules.m_PatientText, QString::fromLatin1(typed));
        // *typed is false only for the empty case, which expects Paz, Eva chosen at 0.
        EXPECT_EQ(rules.AttendantIndex(), *typed ? -1 : 0);
        EXPECT_EQ(rules.m_AttendantText, *typed ? QString::fromLatin1(typed) : QStringLiteral("Paz, Eva"));
        EXPECT_EQ(rules.GetButtons().editAttendant, !*typed);
    }
    // Every read clears it.
    CStudyActors rules;
    rules.ListUnread(ActorList::Patients);
    // PatientCreated both reads the list and chooses the matching name, so the unread mark goes
    // and index 0 is chosen.
    rules.PatientCreated(People({"Gil, Ana"}), QStringLiteral("Gil, Ana"));
    EXPECT_FALSE(rules.IsUnread(ActorList::Patients));
    EXPECT_EQ(rules.PatientIndex(), 0);
}

// At first two texts are over their limits: the patient list text (32 characters) and the
// referring doctor (26). The patient list is named, with a 25-character limit. Adding a
// 26-character attendant text moves the refusal to the attendant list, so the attendant is checked
// before the patient.
TEST(StudyActorsRules, TextsOverTheirLimitAreRefusedAttendantFirst)
{
    CStudyActors rules;
    rules.SetPatients(People({"Abcdefghijklmnopqrstuvwxyz, Long"}));
    rules.SetAttendants(People({"Paz, Eva"}), 0);
    rules.PatientSelected(0);
    rules.m_Referring = QString(26, u'r');
    std::optional<EditorRefusal> refusal = rules.Accept();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->controlId, CStudyActors::kPatientList);
    EXPECT_EQ(refusal->message, zave::dbui::TooManyCharactersText(25));
    rules.m_AttendantText = QString(26, u'a');
    // CheckLimits reports the first over-long text without accepting, and the refused Accept above
    // left the patient ID at 0.
    EXPECT_EQ(rules.CheckLimits()->controlId, CStudyActors::kAttendantList);
    EXPECT_EQ(rules.m_PatientId, 0);
}

TEST(StudyActorsRules, StudyTextsLongerThanTheirColumnsAreRefusedWithTheFieldNamed)
{
    // The field names checked are the English ones, so the English texts object stays alive for
    // the whole test.
    uitest::EnglishTexts texts;
    const struct {
        int medication;
        int additional;
        int refusedControl;  // 0: accepted
        const char* field;
    } cases[] = {
        {255, 255, 0, ""},
        {300, 0, CStudyActors::kMedication, "Medication"},
        {0, 256, CStudyActors::kAdditionalInfo, "Additional Information"},
    };
    // Both columns take 255 characters: 255 each is accepted. 300 medication characters or 256
    // additional ones are refused in their own box, with the field and the limit 255 named.
    for (const auto& c : cases) {
        CStudyActors rules;
        rules.m_Medication = QString(c.medication, u'm');
        rules.m_AdditionalInfo = QString(c.additional, u'a');
        const std::optional<EditorRefusal> refusal = rules.CheckLimits();
        if (c.refusedControl == 0) {
            EXPECT_FALSE(refusal.has_value()) << c.medication;
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << c.field;
        EXPECT_EQ(refusal->controlId, c.refusedControl);
        EXPECT_TRUE(refusal->message.contains(QString::fromLatin1(c.field))) << refusal->message.toStdString();
        EXPECT_TRUE(refusal->message.contains(QStringLiteral("255"))) << refusal->message.toStdString();
    }
}

// The height in metres and the weight in kilograms a study takes, as its row keeps them (an empty
// box is none; a number may carry its unit in any usual spelling, and keeps every digit typed), or,
// for a value no person has (0 among them), a text that is no number or a number in a real other
// unit, a refusal in the box that holds it, which says the unit. New Study's OK takes them so.
TEST(StudyActorsRules, HeightsAndWeightsNoPersonHasAreRefusedInTheirBox)
{
    // The refusal messages are compared with English phrases.
    uitest::EnglishTexts texts;
    // Arbitrary control IDs handed to TakeMeasures, which it gives back as the refused box.
    constexpr int kHeightBox = 1, kWeightBox = 2;
    const struct {
        const char* height;
        const char* weight;
        int refused;  // the box refused; 0: both taken, as the next two
        // The defaults let refused cases leave out the kept texts and the reason.
        const char* heightKept = "";
        const char* weightKept = "";
        const char* says = "";  // in the refusal: of the value typed
    } cases[] = {
        {"1.70", "72", 0, "1.7", "72"},
        {" 1,75 ", "72,5", 0, "1.75", "72.5"},
        {"", "", 0, "", ""},
        {"1.70 m", "64kg", 0, "1.7", "64"},  // each with its unit
        {"1,70M", "72 KG", 0, "1.7", "72"},
        {"1.70 metros", "72 kilos", 0, "1.7", "72"},
        {"1.70 mts", "72 kgs", 0, "1.7", "72"},
        {"1,70 mt", "72 Kg.", 0, "1.7", "72"},
        {"1.70 Metres", "72 kilogramos", 0, "1.7", "72"},
        {"1.7554321", "72.25", 0, "1.7554321", "72.25"},
        {"0", "72", kHeightBox},
        {"1.70", "0", kWeightBox},
        {"0.45", "2.5", 0, "0.45", "2.5"},  // a child
        {"2.75", "650", 0, "2.75", "650"},
        {"170", "72", kHeightBox},  // centimetres
        {"64", "72", kHeightBox},   // inches
        {"0.2", "72", kHeightBox},
        {"-1.7", "72", kHeightBox},
        {"1.70 mm", "72", kHeightBox, "", "", "another unit"},
        {"170 centímetros", "72", kHeightBox, "", "", "another unit"},
        {"5 ft 10 in", "72", kHeightBox, "", "", "another unit"},
        {"1.70 kg", "72", kHeightBox, "", "", "another unit"},
        {"1.7O", "72", kHeightBox, "", "", "not a number"},
        {"1.70 m 2", "72", kHeightBox, "", "", "not a number"},
        {"m", "72", kHeightBox, "", "", "not a number"},
        {"alto", "72", kHeightBox, "", "", "not a number"},
        {"nan", "72", kHeightBox},
        {"1.70", "900", kWeightBox},
        {"1.70", "0.3", kWeightBox},
        {"1.70", "-70", kWeightBox},
        {"1.70", "72 lb", kWeightBox, "", "", "another unit"},
        {"1.70", "11 st", kWeightBox, "", "", "another unit"},
        {"1.70", "72 m", kWeightBox, "", "", "another unit"},
        {"1.70", "72 kgx", kWeightBox, "", "", "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.height) + " / " + c.weight);
        QString height = QString::fromUtf8(c.height), weight = QString::fromUtf8(c.weight);
        // On acceptance TakeMeasures rewrites both strings in place to the stored form: comma to
        // point, unit and spaces dropped, trailing zeros trimmed. So " 1,75 " becomes 1.75, "1.70
        // m" becomes 1.7, and an empty box stays empty.
        const std::optional<EditorRefusal> refusal = TakeMeasures(height, weight, kHeightBox, kWeightBox);
        if (c.refused == 0) {
            EXPECT_FALSE(refusal.has_value()) << refusal->message.toStdString();
            EXPECT_EQ(height, QString::fromUtf8(c.heightKept));
            EXPECT_EQ(weight, QString::fromUtf8(c.weightKept));
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->controlId, c.refused);
        // Every refusal names the unit of its box, whatever the reason.
        EXPECT_TRUE(refusal->message.contains(c.refused == kHeightBox ? QStringLiteral("metres, for example 1.70")
                                                                      : QStringLiteral("kilograms")))
            << refusal->message.toStdString();
        // Where the case gives a reason, the message carries it: "another unit" for a real unit of
        // the wrong kind, "not a number" for anything else that does not parse.
        EXPECT_TRUE(refusal->message.contains(QString::fromUtf8(c.says))) << refusal->message.toStdString();
    }
    // Worked case: 170 is a bare number with no unit, so the refusal reads it as metres with two
    // decimals, 170.00 m, and asks for a correction.
    QString height = QStringLiteral("170"), weight = QStringLiteral("72");
    EXPECT_EQ(TakeMeasures(height, weight, kHeightBox, kWeightBox)->message,
              QStringLiteral("The height is in metres, for example 1.70: no person is 170.00 m tall. Correct the "
                             "height to keep it."));

    // New Study's OK refuses them in its own boxes, and takes them as the row keeps them.
    CStudyActors rules;
    // Accept runs the same measure check, refusing in the dialog's own weight box and writing no
    // IDs.
    rules.SetPatients(People({"Lima, Ana"}));
    rules.SetAttendants(People({"Paz, Eva"}), 0);
    rules.PatientSelected(0);
    rules.m_Weight = QStringLiteral("900");
    ASSERT_TRUE(rules.Accept().has_value());
    EXPECT_EQ(rules.Accept()->controlId, CStudyActors::kWeight);
    EXPECT_EQ(rules.m_PatientId, 0);
    rules.m_Weight = QStringLiteral("80");
    // Once both are valid, Accept takes them, rewrites the height box to its stored form (1,80 to
    // 1.8) and writes the IDs.
    rules.m_Height = QStringLiteral("1,80");
    EXPECT_FALSE(rules.Accept().has_value());
    EXPECT_EQ(rules.m_Height, QStringLiteral("1.8"));
    EXPECT_GT(rules.m_PatientId, 0);
}

// MakeStudySearchRange takes the From day, month and year, then the To day, month and year. The
// upper bound is the start of the day after the To date, so the whole last day is inside. For
// example, 30 April 2023 gives 1 May 00:00, 28 February 2024 gives the leap day, and 2100, not a
// leap year, goes to 1 March. A date that does not exist or does not parse makes the range
// invalid.
TEST(StudySearchDates, LastDayIsSearchedUpToTheNextDaysStart)
{
    struct Case {
        const char *day, *month, *year;
        QDate bound;  // invalid: no date
    };
    const Case cases[] = {
        {"30", "4", "2023", QDate(2023, 5, 1)},   {"31", "12", "2023", QDate(2024, 1, 1)},
        {"28", "2", "2023", QDate(2023, 3, 1)},   {"28", "2", "2024", QDate(2024, 2, 29)},
        {"29", "2", "2024", QDate(2024, 3, 1)},   {"28", "2", "2100", QDate(2100, 3, 1)},
        {"31", "4", "2023", QDate()},             {"1", "13", "2023", QDate()},
        {"x", "4", "2023", QDate()},
    };
    for (const Case& c : cases) {
        const StudySearchRange range = MakeStudySearchRange(QString(), QString(), QString(), QString::fromLatin1(c.day),
                                                            QString::fromLatin1(c.month), QString::fromLatin1(c.year));
        // Empty From fields give no lower bound.
        EXPECT_FALSE(range.first.has_value());
        if (c.bound.isValid()) {
            ASSERT_TRUE(range.valid && range.last) << c.month << "/" << c.day << "/" << c.year;
            EXPECT_EQ(*range.last, QDateTime(c.bound, QTime(0, 0))) << c.month << "/" << c.day << "/" << c.year;
        } else {
            EXPECT_FALSE(range.valid) << c.month << "/" << c.day << "/" << c.year;
        }
    }
    // A From date with an empty field has no lower bound.
    const StudySearchRange open = MakeStudySearchRange(QString(), QStringLiteral("4"), QStringLiteral("2023"),
                                                       QString(), QString(), QString());
    EXPECT_TRUE(open.valid);
    EXPECT_FALSE(open.first || open.last);
}

// SearchDateTexts holds month, day and year for From, then for To. An arrow step is allowed only
// when the date it would produce exists.
TEST(StudySearchDates, ArrowsStopWhereTheDateWouldNotExist)
{
    using B = SearchDateBox;
    // From 30 April 2023 to 29 April 2024.
    const SearchDateTexts texts = {QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("2023"),
                                   QStringLiteral("4"), QStringLiteral("29"), QStringLiteral("2024")};
    EXPECT_FALSE(SearchDateStepAllowed(texts, B::FromDay, 1));   // 31 April
    EXPECT_TRUE(SearchDateStepAllowed(texts, B::FromDay, -1));
    EXPECT_TRUE(SearchDateStepAllowed(texts, B::FromMonth, 1));  // 30 May
    EXPECT_FALSE(SearchDateStepAllowed(texts, B::ToDay, 1));     // tested as 31 April
    EXPECT_TRUE(SearchDateStepAllowed(texts, B::ToDay, -1));
    const SearchDateTexts leap = {QStringLiteral("2"), QStringLiteral("29"), QStringLiteral("2024"),
                                  QStringLiteral("1"), QStringLiteral("31"), QStringLiteral("2024")};
    // 29 February 2024 plus a year falls in 2025, which has no leap day.
    EXPECT_FALSE(SearchDateStepAllowed(leap, B::FromYear, 1));   // 29 February 2025
    EXPECT_FALSE(SearchDateStepAllowed(leap, B::ToMonth, 1));    // 31 February
}

// Stored dates with a T or a space between date and time are shown as abbreviated month, day, year
// and 24-hour time; seconds are dropped.
TEST(StudySearchDates, TheListShowsStoredDatesInTheUsersFormat)
{
    const uitest::EnglishTexts english;
    EXPECT_EQ(StudyListDateText(QStringLiteral("2026-12-13T13:49:02")), QStringLiteral("Dec 13, 2026 13:49"));
    EXPECT_EQ(StudyListDateText(QStringLiteral("2024-02-29 09:05:00")), QStringLiteral("Feb 29, 2024 09:05"));
    // What is not a date is shown as the database gave it.
    EXPECT_EQ(StudyListDateText(QStringLiteral("13/12/2026")), QStringLiteral("13/12/2026"));
    // An empty text stays empty.
    EXPECT_EQ(StudyListDateText(QString()), QString());
}

// Stores studies through the fixture's database and searches them as the study list does.
class StudySearchTest : public UiDatabaseTest {
protected:
    // The stored study of the patient on that date, each with files of its own.
    int SaveStudy(int patient, const QDateTime& date, const QString& referring, FakeSamplerBlocks& sampler)
    {
        zave::testing::StoredStudy study;
        study.patientId = patient;
        study.date = date;
        study.referring = referring;
        // Each study's files start 100 numbers after the previous study's, counted from the base
        // file number, so the studies of one test never share a signal file name.
        study.firstFile = ReadBaseFileNumber() + 100 * savedStudies_++;
        return zave::testing::SaveStoredStudy(db_, study, sampler);
    }

    // filters are ID text, first name, family name and referring doctor; dates are From day,
    // month, year, then To day, month, year, as the calls below use them.
    std::vector<int> Found(const QStringList& filters, const QStringList& dates)
    {
        CDB_StudiesShort studies(&db_);
        if (!studies.GetStudiesFiltered(filters[0], filters[1], filters[2], filters[3], dates[0], dates[1], dates[2],
                                        dates[3], dates[4], dates[5]))
            return {-1};
        std::vector<int> ids;
        for (const StudyListRow& row : ReadStudyRows(studies))
            ids.push_back(row.id);
        return ids;
    }

private:
    // Counts the studies saved so far, giving each its own file range.
    int savedStudies_ = 0;
};

TEST_P(StudySearchTest, FiltersAndDatesNarrowTheList)
{
    UseDataDir();
    // The sampler's 3000 frames are the recording each saved study stores; the read-back test
    // expects 3000 frames.
    FakeSamplerBlocks sampler(3000);
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const int jose = AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    // a sits 30 seconds before midnight of 30 April, b at 08:00 on 1 May and c at the first
    // instant of 1 April, so the day bounds below decide each one.
    const int a = SaveStudy(sean, QDateTime(QDate(2023, 4, 30), QTime(23, 59, 30)), QStringLiteral("Dr. Paz"), sampler);
    const int b = SaveStudy(jose, QDateTime(QDate(2023, 5, 1), QTime(8, 0)), QStringLiteral("Dra. Gil"), sampler);
    const int c = SaveStudy(sean, QDateTime(QDate(2023, 4, 1), QTime(0, 0)), QStringLiteral("Dra. Gil"), sampler);

    // The unfiltered list carries the patient as family, first, with the ID text and the referring
    // doctor.
    CDB_StudiesShort all(&db_);
    all.GetStudiesShort();
    const std::vector<StudyListRow> rows = ReadStudyRows(all);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].patient, QStringLiteral("O'Neill, Sean"));
    EXPECT_EQ(rows[0].dni, QStringLiteral("IE-7"));
    EXPECT_EQ(rows[1].referring, QStringLiteral("Dra. Gil"));
    EXPECT_EQ(rows[1].type, 1);

    const QStringList none{QString(), QString(), QString(), QString()};
    const QStringList undated{QString(), QString(), QString(), QString(), QString(), QString()};
    // The family-name filter matches regardless of case and with the quote inside, finding both of
    // Sean's studies.
    EXPECT_EQ(Found({QString(), QString(), QStringLiteral("o'neill"), QString()}, undated),
              (std::vector<int>{a, c}));  // the family name filter, a quote inside
    // jose finds José, so the first-name filter ignores accents as well as case.
    EXPECT_EQ(Found({QString(), QStringLiteral("jose"), QString(), QString()}, undated), (std::vector<int>{b}));
    // Filters combine: IE in the ID text and gil in the referring doctor leave only c.
    EXPECT_EQ(Found({QStringLiteral("IE"), QString(), QString(), QStringLiteral("gil")}, undated),
              (std::vector<int>{c}));
    // Both days whole: 1 to 30 April takes the study at 23:59 of the 30th, not the one of 1 May.
    EXPECT_EQ(Found(none, {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2023"), QStringLiteral("30"),
                           QStringLiteral("4"), QStringLiteral("2023")}),
              (std::vector<int>{a, c}));
    // From 2 April alone leaves out c of 1 April and keeps the May study.
    EXPECT_EQ(Found(none, {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("2023"), QString(), QString(),
                           QString()}),
              (std::vector<int>{a, b}));
    // To 1 April alone keeps c, stored at 00:00 of that day.
    EXPECT_EQ(Found(none, {QString(), QString(), QString(), QStringLiteral("1"), QStringLiteral("4"),
                           QStringLiteral("2023")}),
              (std::vector<int>{c}));
    // A date that is not one is refused before the database is asked.
    EXPECT_EQ(Found(none, {QStringLiteral("31"), QStringLiteral("4"), QStringLiteral("2023"), QString(), QString(),
                           QString()}),
              (std::vector<int>{-1}));
}

// Stores one study and reads it back into a study record and a fresh sampler. It then deletes the
// study three ways: refused, accepted, and with a file that cannot be removed.
TEST_P(StudySearchTest, StoredStudyIsReadBackWithItsSignalAndDeleted)
{
    UseDataDir();
    FakeSamplerBlocks recorded(3000);
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    const int id = SaveStudy(patient, QDateTime(QDate(2024, 2, 29), QTime(9, 30)), QStringLiteral("Dr. Paz"), recorded);

    FakeSamplerBlocks store;
    TStudyData s;
    // LoadStoredStudy fills the record and hands the recording to the store given as the last
    // argument.
    ASSERT_TRUE(LoadStoredStudy(&db_, id, s, &store));
    EXPECT_EQ(s.m_nStudyId, id);
    EXPECT_EQ(s.m_strPatientName, QStringLiteral("Lima, Ana"));
    EXPECT_EQ(s.m_strHeight.toDouble(), 1.75);
    // The first frame of each of the three stages, then the total, 3000, as the end.
    EXPECT_EQ(s.m_FirstFrames, (std::vector<int>{0, 1000, 1400, 3000}));
    // The block is the whole recording in bytes: frames times frame size.
    EXPECT_EQ(s.m_nSignalBlockSize, 3000 * kFrameBytes);
    // The store got the whole recording once, through its load path; the compact files keep
    // the measured leads of every frame.
    ASSERT_EQ(store.loads, 1);
    ASSERT_EQ(store.loaded.size(), std::size_t(3000 * kWordsPerFrame));
    // The stage edges 999 and 1000 and both ends are checked, word by word over the compact words,
    // against the pattern the fake sampler wrote.
    for (int frame : {0, 999, 1000, 2999})
        for (int word : signal_file::kCompactWords)
            EXPECT_EQ(store.loaded[std::size_t(frame * kWordsPerFrame + word)], WordOf(frame, word))
                << frame << "/" << word;

    // A study without a row reads nothing into the store.
    FakeSamplerBlocks untouched;
    TStudyData missing;
    // id + 50 has no row, and the load fails without touching the store.
    EXPECT_FALSE(LoadStoredStudy(&db_, id + 50, missing, &untouched));
    EXPECT_EQ(untouched.loads, 0);

    // A refused study row keeps every row and every file, and says why.
    const std::vector<std::filesystem::path> files = [&] {
        std::vector<std::filesystem::path> paths;
        // Column 2 of each signal row is the file name, turned into a path under the data
        // directory.
        for (const QVariantList& row : db_.Execute(QStringLiteral("GetSignalData2"), {id}).rows)
            paths.push_back(SignalFilePath(ReadDataDirSetting(), row.value(2).toString()));
        return paths;
    }();
    ASSERT_EQ(files.size(), 3u);
    // The database now refuses deletes from the study table, so the whole delete must fail with
    // nothing removed.
    RefuseDeletes(QStringLiteral("Estudios"));
    QString why;
    // The third argument receives the reason.
    EXPECT_FALSE(DeleteStoredStudy(&db_, id, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("refused"))) << why.toStdString();
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 3);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 3);
    for (const auto& file : files)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    TStudyData still;
    // The refused study still loads.
    EXPECT_TRUE(LoadStoredStudy(&db_, id, still, &untouched));

    AcceptDeletes(QStringLiteral("Estudios"));
    EXPECT_TRUE(DeleteStoredStudy(&db_, id));
    for (const auto& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    TStudyData gone;
    EXPECT_FALSE(LoadStoredStudy(&db_, id, gone, &untouched));

    // A signal file that cannot be removed does not keep the study: the rows go, the other
    // files go, and the one that stayed is named with the reason.
    const int second = SaveStudy(patient, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QStringLiteral("Dr. Paz"), recorded);
    std::vector<std::pair<QString, std::filesystem::path>> secondFiles;
    for (const QVariantList& row : db_.Execute(QStringLiteral("GetSignalData2"), {second}).rows)
        secondFiles.emplace_back(row.value(2).toString(), SignalFilePath(ReadDataDirSetting(), row.value(2).toString()));
    ASSERT_EQ(secondFiles.size(), 3u);
    const auto& [heldName, heldPath] = secondFiles.front();
    // The file is replaced by a non-empty folder of the same name, so removing it fails while the
    // rows can still go.
    std::filesystem::remove(heldPath);
    std::filesystem::create_directories(heldPath / "held");  // a folder that is not empty stays
    QString leftover;
    // Deletion succeeds though a file stays; the fourth argument names the file that stayed, then
    // a colon, a space and the reason.
    EXPECT_TRUE(DeleteStoredStudy(&db_, second, nullptr, &leftover));
    EXPECT_TRUE(leftover.startsWith(heldName + QStringLiteral(": "))) << leftover.toStdString();
    EXPECT_FALSE(leftover.contains(u'\n')) << "only the file that stayed";
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    for (std::size_t i = 1; i < secondFiles.size(); ++i)
        EXPECT_FALSE(std::filesystem::exists(secondFiles[i].second)) << secondFiles[i].second;
}

// Leaves pending entries for two studies, deletes one, and checks that only the other's entries
// remain and replay and that the deleted study's unnamed file is swept. It also checks that
// entries for a study deleted elsewhere are dropped on replay.
TEST_P(StudySearchTest, DeletingAStudyTakesItsPendingEntriesAndFindingsAndTheNextStartWritesNoRowOfIt)
{
    UseDataDir();
    FakeSamplerBlocks sampler(3000);
    const int patient = AddPatient(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("7"));
    const int gone = SaveStudy(patient, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), QStringLiteral("Dr. Paz"), sampler);
    const int kept = SaveStudy(patient, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), QStringLiteral("Dr. Paz"), sampler);
    // A finding option, so each study can get one finding row pointing at it; deleting a study
    // must take its findings.
    const int option = Insert(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo, aux) VALUES ('ST', 1, 0, '')"), {});
    for (int study : {gone, kept})
        Sql(QStringLiteral("INSERT INTO EstudioLaudo (estudio_id, opcion_id, valor_str) VALUES (?, ?, 'x')"), {study, option});
    const auto stageKeys = [this](int study) {
        std::vector<int> keys;
        for (const QVariantList& row : db_.Execute(QStringLiteral("GetStudyStageKeys"), {study}).rows)
            keys.push_back(row.value(0).toInt());
        return keys;
    };
    // The first stage key of each study, used by the stage updates below.
    const int goneStage = stageKeys(gone).front();
    const int keptStage = stageKeys(kept).front();
    // Entries an earlier session left for both studies: a stage row with its signal file in
    // the block that waits for the stage's key, a stage update, a file row.
    const auto stage = [](const QVariant& study, const char* name) {
        // A stage row in InsertStageRow order: the study first, then sixteen more values, with the
        // name as its description.
        QVariantList values{study};
        values << 90 << 120 << 80 << 5000 << 4 << 40 << QString() << 0 << QString() << QString::fromLatin1(name)
               << QString() << 0 << QString() << 0 << 0 << 0;
        return values;
    };
    const auto update = [](int stageKey) {
        // Sixteen row values with the stage key appended last, as UpdateStageRow takes it; the
        // description becomes "updated".
        QVariantList values{99, 120, 80, 0, 0, 40, QString(), 0, QString(), QStringLiteral("updated"), QString(), 0,
                            QString(), 0, 0, 0};
        values << stageKey;
        return values;
    };
    const auto fileRow = [](int study, const QString& name) {
        // StageKey is a placeholder filled at replay with the key of the stage inserted before it
        // in the same block.
        return std::vector<PendingValue>{PendingValue{study, {}}, PendingValue{name, {}}, PendingValue::StageKey(),
                                         PendingValue{4, {}}, PendingValue{0, {}}};
    };
    // File names no signal row holds yet; only the pending entries mention them.
    const QString goneFile = SignalFileName(9101), keptFile = SignalFileName(9102);
    // Each study gets five records: stage insert, start marker, file row, end marker, and an
    // update of its existing stage.
    for (const auto& [study, file, key] : {std::tuple{gone, goneFile, goneStage}, std::tuple{kept, keptFile, keptStage}}) {
        AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("InsertStageRow"),
                                                   stage(study, study == gone ? "gone stage" : "kept stage")));
        AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageStart));
        AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("RecordCheckedSignalFile"), fileRow(study, file)));
        AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageEnd));
        AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("UpdateStageRow"), update(key)));
        // The signal file only the pending entry names, old enough to be swept.
        const std::filesystem::path path = SignalFilePath(ReadDataDirSetting(), file);
        // Four zero bytes put a file on disk, backdated two hours so the sweep sees it as old.
        std::ofstream(path, std::ios::binary) << std::string(4, '\0');
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    }
    // An update of the deleted study's row that was refused, and the block of rows waiting for it.
    QVariantList studyRow{QDateTime(QDate(2024, 3, 1), QTime(9, 0)), patient, QString(), QString(), 0, 0, 70.0, 170.0};
    // The deleted study's ID is the last value, the row the update targets.
    studyRow << QString() << QString() << QString() << 1 << QString() << QString() << QString() << QString() << 0 << 0
             << QString() << gone;
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("UpdateStudyRow"), studyRow));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StudyStart));
    std::vector<PendingValue> waiting;
    for (const QVariant& value : stage(0, "waiting stage"))
        waiting.push_back({value, {}});
    // The waiting stage takes the study key from the study block it sits in instead of a fixed ID.
    waiting.front() = PendingValue::StudyKey();
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("InsertStageRow"), waiting));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageStart));
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("RecordCheckedSignalFile"),
                                               {PendingValue::StudyKey(), PendingValue{SignalFileName(9103), {}},
                                                PendingValue::StageKey(), PendingValue{4, {}}, PendingValue{0, {}}}));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageEnd));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StudyEnd));
    // Five records per study plus seven for the study block: 17.
    ASSERT_EQ(PendingRecords().size(), 17u);

    // Deleting gone must remove its five records and the whole study block whose update targets
    // it, leaving kept's five in order.
    ASSERT_TRUE(DeleteStoredStudy(&db_, gone));
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("estudio_id = ?"), {gone}), 0);
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("estudio_id = ?"), {kept}), 1);
    const std::vector<PendingRecord> left = PendingRecords();
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(PendingEntryStudy(left[0]), kept);
    EXPECT_EQ(left[1].marker, PendingMarker::StageStart);
    EXPECT_EQ(PendingEntryStudy(left[2]), kept);
    EXPECT_EQ(left[3].marker, PendingMarker::StageEnd);
    EXPECT_EQ(left[4].statement, QStringLiteral("UpdateStageRow"));

    // The next start: the other study's entries run; the deleted study's file is set aside.
    const ReplayOutcome replayed = ReplayPendingSql(db_);
    // Replay runs kept's three statements; markers are not counted.
    EXPECT_EQ(replayed.executed, 3);
    EXPECT_EQ(replayed.kept + replayed.rejected, 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {gone}), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("descripcion = 'kept stage'")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("descripcion = 'updated'")), 1);
    // The replayed file row now names kept's file, so the sweep leaves it.
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("DataPath = ?"), {keptFile}), 1);
    // A zero minimum age lets the sweep take any file no row names. Only gone's file is set aside,
    // since the 9103 file was never written.
    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_, std::chrono::seconds(0));
    EXPECT_TRUE(swept.error.isEmpty()) << swept.error.toStdString();
    EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), keptFile)));
    EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), goneFile)));
    EXPECT_EQ(swept.setAside.size(), 1u);
    // No message is raised when every entry still has its study.
    EXPECT_TRUE(messages_.messages.empty());

    // Entries of a study whose rows went while they stayed in the file (a delete by another
    // workstation) are dropped at the start, each told, and write nothing.
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("InsertStageRow"), stage(kept, "late stage")));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageStart));
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("RecordCheckedSignalFile"), fileRow(kept, keptFile)));
    AppendPendingSql(db_, PendingRecord::Marker(PendingMarker::StageEnd));
    // kept's rows go directly, signal rows and stages before the study row.
    Sql(QStringLiteral("DELETE FROM SenalEtapa WHERE EstudioID = ?"), {kept});
    Sql(QStringLiteral("DELETE FROM Etapa_Estudio WHERE estudio_id = ?"), {kept});
    Sql(QStringLiteral("DELETE FROM Estudios WHERE ID = ?"), {kept});
    // The stage insert and the file row are both rejected, each with its own message; nothing
    // runs, nothing is kept, and the pending file ends empty.
    const ReplayOutcome late = ReplayPendingSql(db_);
    EXPECT_EQ(late.executed, 0);
    EXPECT_EQ(late.rejected, 2);
    EXPECT_EQ(late.kept, 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    ASSERT_EQ(messages_.messages.size(), 2u);
    EXPECT_TRUE(messages_.messages[0].contains(QStringLiteral("no longer stored"))) << messages_.messages[0].toStdString();
    EXPECT_TRUE(PendingRecords().empty());
}

// Every TEST_P above runs once on SQLite and once on PostgreSQL, labelled by engine.
INSTANTIATE_TEST_SUITE_P(Engines, StudySearchTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
