// The versions of a study's row: a save or a store of what the study keeps beside its rows
// writes over the row only while it holds a version its holder read or wrote, or the one the
// user agreed to replace; and the marks rows of an earlier version take at start.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/schema_upgrade.h"
#include "zave/database/side_versions.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"
#include "zave/testing/named_signal_files.h"
#include "zave/testing/step_hooks.h"
#include "save_kill_fixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using dbtest::DatabaseTest;

inline void PrintTo(TSideStore::Result result, std::ostream* os)
{
    static const char* const names[] = {"Stored", "Unchanged", "TheirsChanged", "NotOurs", "Failed"};
    *os << names[static_cast<int>(result)];
}

namespace {

// The saves of these tests: the first of the study by its first holder (1), a save of another
// holder (2, one event more), and a later save of the first holder (3); each with a signal,
// readings and side data of its own.
std::vector<TErgoEvent> EventsOf(int save)
{
    std::vector<TErgoEvent> events = savekill::Events(save == 2 ? 2 : 1);
    if (save == 3) {
        for (TErgoEvent& e : events)
            e.heartRate += 10;
    }
    return events;
}

std::vector<int> RatesOf(int save)
{
    std::vector<int> rates;
    for (const TErgoEvent& e : EventsOf(save))
        rates.push_back(e.heartRate);
    return rates;
}

StudySideData SideOf(int save)
{
    const QByteArray n = QByteArray::number(save);
    return {{StudySideKind::Findings, {{QString(), "findings of save " + n}}},
            {StudySideKind::Marks, {{QString(), "marks of save " + n}}}};
}

std::function<void()> g_atFirstStep;

// Runs what the test left for the first step of the save, once.
void RunAtFirstStep(int)
{
    if (g_atFirstStep) {
        const std::function<void()> run = std::move(g_atFirstStep);
        g_atFirstStep = nullptr;
        run();
    }
}

// Two holders of one study on two connections to one database: the fixture's (db_), and
// another workstation's (other_).
class StudyVersionsTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDataDir();
        ASSERT_TRUE(other_.Open(settings_)) << other_.LastError().toStdString();
        const std::string recording = zave::testing::RecordNamedSignalFiles(db_.Handle(), settings_.engine);
        ASSERT_TRUE(recording.empty()) << recording;
    }
    // The files of the folder a study may hold: those its rows name, and those committed rows
    // named before, which stay a day.
    std::set<QString> NamedOnceOrNow() { return zave::testing::SignalFilesEverNamed(db_.Handle()); }
    void TearDown() override
    {
        other_.Close();
        DatabaseTest::TearDown();
    }

    // Save `save` of the record by the writer (on its connection), with its side data unless told
    // otherwise.
    BOOL Save(TStudyData& s, int save, CEstudios& writer, bool withSide = true)
    {
        writer.SetNewStudy(s.m_nStudyId < 0);
        s.m_Side = withSide ? SideOf(save) : StudySideData();
        s.m_SideChanged.clear();
        for (const auto& [kind, files] : s.m_Side)
            s.m_SideChanged.insert(kind);
        savekill::Recording recording(save);
        DWORD lastR = savekill::LastR(save == 2 ? 2 : 1);
        return writer.SaveStudy(s, EventsOf(save), &recording, 0, lastR, lastR);
    }
    TStudyData NewStudy(const QString& dni)
    {
        return savekill::Study(-1, AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), dni), ReadBaseFileNumber());
    }
    // A new study saved by its first holder on db_.
    TStudyData SavedNew()
    {
        TStudyData s = NewStudy(QStringLiteral("7"));
        CEstudios writer(&db_);
        EXPECT_TRUE(Save(s, 1, writer)) << writer.m_strSaveError.toStdString();
        return s;
    }
    // The study as Open Study reads it on that connection.
    static TStudyData Opened(CZaveDatabase& db, int studyId, int patientId)
    {
        TStudyData s = savekill::StoredStudy(db, studyId, patientId);
        s.m_bStoredStudy = 1;
        // What it keeps beside its rows, as Open Study reads it.
        for (const auto& [kind, stored] : ReadStudySideVersions(db, studyId, s.m_strStudyMark))
            s.m_SideVersions[kind] = StudySideVersionsOf(db, studyId, s.m_strStudyMark, kind, stored);
        return s;
    }
    QString SaveMarkNow(int studyId) { return ReadStudyRowMarks(db_, studyId).saveMark; }
    QString VersionNow(int studyId) { return StudyRowVersion(db_, studyId, SaveMarkNow(studyId)); }

    // A save of an earlier build, which knows no save marks: other signal files and readings
    // (those of save 2), the row's save mark as it was.
    void EarlierBuildSavesAgain(int studyId, int patientId)
    {
        const QString saveMark = SaveMarkNow(studyId);
        TStudyData theirs = Opened(other_, studyId, patientId);
        CEstudios writer(&other_);
        ASSERT_TRUE(Save(theirs, 2, writer, false)) << writer.m_strSaveError.toStdString();
        Sql(QStringLiteral("UPDATE Estudios SET SaveMark = ? WHERE ID = ?"),
            {saveMark.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(saveMark), studyId});
    }

    CZaveDatabase other_;
};

// What the database holds of a study: its readings, the files its rows name, the files of the
// folder, what it keeps beside its rows and its row's version.
struct Held {
    std::vector<int> rates;
    std::set<QString> named;
    std::set<QString> files;
    StudySideData side;
    QString version;
};

TEST_P(StudyVersionsTest, ASaveWritesOverOnlyAVersionItsHolderReadOrWroteOrAgreedToReplace)
{
    enum class Between { Nothing, OtherHolderSaves, OtherHolderSavesInsideTheSave, EarlierBuildSaves };
    const struct {
        const char* what;
        bool storedByAnEarlierBuild;  // else this version stored it, and its first holder saved it
        Between between;              // what happens between the holder's read and its save
        bool replace;                 // after the conflict the user agrees to replace that version
    } cases[] = {
        {"its own saves one after another", false, Between::Nothing, false},
        {"another holder saved in between", false, Between::OtherHolderSaves, false},
        {"the same, the user agreeing to replace that version", false, Between::OtherHolderSaves, true},
        {"another holder's save commits between the check and the save's transaction", false,
         Between::OtherHolderSavesInsideTheSave, false},
        {"an earlier build saved the row again since it was read", false, Between::EarlierBuildSaves, false},
        {"the same, the row stored by an earlier build", true, Between::EarlierBuildSaves, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStudyData ours;
        if (c.storedByAnEarlierBuild) {
            TStudyData stored = NewStudy(QStringLiteral("7"));
            ASSERT_TRUE(savekill::SaveAsAnEarlierVersion(other_, stored, 1));
            ours = Opened(db_, stored.m_nStudyId, stored.m_nPatientId);
        } else {
            ours = SavedNew();
        }
        const int id = ours.m_nStudyId;
        ASSERT_GT(id, 0);
        TStudyData theirs = Opened(other_, id, ours.m_nPatientId);
        const auto otherHolderSaves = [&] {
            CEstudios writer(&other_);
            EXPECT_TRUE(Save(theirs, 2, writer)) << writer.m_strSaveError.toStdString();
        };
        switch (c.between) {
        case Between::Nothing: break;
        case Between::OtherHolderSaves: otherHolderSaves(); break;
        case Between::OtherHolderSavesInsideTheSave:
            // Its files under numbers far from those the save has taken.
            theirs.m_nBaseFileNumber = 5000;
            g_atFirstStep = otherHolderSaves;
            break;
        case Between::EarlierBuildSaves: EarlierBuildSavesAgain(id, ours.m_nPatientId); break;
        }
        ASSERT_FALSE(HasFatalFailure());
        const auto held = [&] {
            return Held{HeartRates(id), NamedByRows(), FilesInFolder(), ReadStudySideData(db_, id, ours.m_strStudyMark),
                        VersionNow(id)};
        };
        const Held before = held();
        const TStudyData record = ours;

        CEstudios writer(&db_);
        zave::testing::SetSaveStepHook(&RunAtFirstStep);
        const BOOL saved = Save(ours, 3, writer);
        zave::testing::SetSaveStepHook(nullptr);
        ASSERT_FALSE(g_atFirstStep);
        const bool conflict = c.between != Between::Nothing;
        EXPECT_EQ(saved, !conflict) << writer.m_strSaveError.toStdString();
        EXPECT_TRUE(writer.m_strSaveError.isEmpty()) << writer.m_strSaveError.toStdString();
        if (conflict) {
            // Nothing written: the rows, the side data, the files and the version are the other
            // save's, and the record is as it was.
            const Held after = held();
            ASSERT_TRUE(writer.m_conflict && writer.m_conflict->rows);
            EXPECT_EQ(*writer.m_conflict->rows, after.version);
            // The other holder changed what the study keeps beside its rows too; an earlier build
            // changed only its rows.
            std::map<StudySideKind, QString> theirKinds;
            if (c.between != Between::EarlierBuildSaves) {
                for (const auto& [kind, stored] : ReadStudySideVersions(db_, id, ours.m_strStudyMark))
                    theirKinds[kind] = stored.version;
                EXPECT_EQ(theirKinds.size(), SideOf(2).size());
            }
            EXPECT_EQ(writer.m_conflict->kinds, theirKinds);
            EXPECT_NE(after.version, record.m_strRowVersion);
            EXPECT_EQ(after.rates, RatesOf(2));
            // An earlier build leaves the side data as the save before it stored them.
            const bool earlier = c.between == Between::EarlierBuildSaves;
            EXPECT_EQ(after.side, !earlier ? SideOf(2) : c.storedByAnEarlierBuild ? StudySideData() : SideOf(1));
            if (c.between != Between::OtherHolderSavesInsideTheSave) {
                EXPECT_EQ(after.rates, before.rates);
                EXPECT_EQ(after.named, before.named);
                EXPECT_EQ(after.files, before.files);
                EXPECT_EQ(after.side, before.side);
                EXPECT_EQ(after.version, before.version);
            }
            EXPECT_EQ(after.files, NamedOnceOrNow());
            EXPECT_EQ(ours.m_nStudyId, id);
            EXPECT_EQ(ours.m_strRowVersion, record.m_strRowVersion);
            EXPECT_EQ(ours.m_strStudyMark, record.m_strStudyMark);
            if (!c.replace)
                continue;
            ours.m_strReplaceVersion = *writer.m_conflict->rows;
            ours.m_SideReplace = writer.m_conflict->kinds;
            ASSERT_TRUE(Save(ours, 3, writer)) << writer.m_strSaveError.toStdString();
        }
        // The save that won is the study, whole: its rows only, its side data, every file its
        // rows name and no other, under the version it wrote.
        const Held after = held();
        EXPECT_EQ(writer.m_nNoLongerOurs, 0);
        EXPECT_EQ(ours.m_nStudyId, id);
        EXPECT_EQ(after.rates, RatesOf(3));
        EXPECT_EQ(after.side, SideOf(3));
        EXPECT_EQ(after.files, NamedOnceOrNow());
        EXPECT_EQ(after.version, ours.m_strRowVersion);
        EXPECT_TRUE(ours.m_strReplaceVersion.isEmpty());
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("paciente_id = ?"), {ours.m_nPatientId}), 1);
        // Its next save finds its own version.
        ASSERT_TRUE(Save(ours, 3, writer)) << writer.m_strSaveError.toStdString();
        EXPECT_EQ(VersionNow(id), ours.m_strRowVersion);
    }
}

// Each part of a study has its own version: a save writes the study's rows only when they changed
// here, and each kind of what it keeps only when it changed here; it asks only about what it
// writes that another holder changed, and replaces only that.
TEST_P(StudyVersionsTest, ASaveWritesAndAsksAboutOnlyThePartsItsHolderChanged)
{
    enum class Theirs { Nothing, StoresFindings, SavesRows };
    const SideFiles theirFindings = {{QString(), "findings stored on the other workstation"}};
    const SideFiles ourFindings = {{QString(), "findings written here"}};
    const SideFiles ourMarks = {{QString(), "marks set here"}};
    const struct {
        const char* what;
        bool withoutFindings;  // the study was stored without findings
        Theirs theirs;
        bool oursRows, oursFindings, oursMarks;  // what the holder changed
        bool asksAboutRows;
        std::set<StudySideKind> asksAbout;
    } cases[] = {
        {"they stored findings, we changed a reading", false, Theirs::StoresFindings, true, false, false, false, {}},
        {"they saved the rows, we wrote findings", false, Theirs::SavesRows, false, true, false, false, {}},
        {"both wrote findings", false, Theirs::StoresFindings, false, true, false, false, {StudySideKind::Findings}},
        {"both changed the rows", false, Theirs::SavesRows, true, false, false, true, {}},
        {"we changed nothing", false, Theirs::StoresFindings, false, false, false, false, {}},
        {"their first findings stay with our marks", true, Theirs::StoresFindings, false, false, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStudyData ours = NewStudy(QStringLiteral("7"));
        CEstudios writer(&db_);
        ASSERT_TRUE(Save(ours, 1, writer, true)) << writer.m_strSaveError.toStdString();
        const int id = ours.m_nStudyId;
        if (c.withoutFindings) {
            Sql(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'"), {id});
            ours = Opened(db_, id, ours.m_nPatientId);
            ours.m_strRowsDigest = StudyRowsDigest(ours, EventsOf(1), savekill::LastR(1), savekill::LastR(1));
        }
        TStudyData theirs = Opened(other_, id, ours.m_nPatientId);
        switch (c.theirs) {
        case Theirs::Nothing: break;
        case Theirs::StoresFindings:
            ASSERT_EQ(StoreStudySideKind(other_, id, theirs.m_strStudyMark, theirs.m_KnownVersions,
                                         StudySideKind::Findings, theirFindings,
                                         theirs.m_SideVersions[StudySideKind::Findings])
                          .result,
                      TSideStore::Result::Stored);
            break;
        case Theirs::SavesRows: {
            CEstudios their(&other_);
            ASSERT_TRUE(Save(theirs, 2, their, false)) << their.m_strSaveError.toStdString();
            break;
        }
        }
        const QString versionBefore = VersionNow(id);
        const std::set<QString> filesBefore = FilesInFolder();
        const StudySideData sideBefore = ReadStudySideData(db_, id, ours.m_strStudyMark);

        // Our holder's save: its rows as they were unless it changed them, and the kinds it changed.
        ours.m_Side = SideOf(1);
        ours.m_SideChanged.clear();
        if (c.oursFindings) {
            ours.m_Side[StudySideKind::Findings] = ourFindings;
            ours.m_SideChanged.insert(StudySideKind::Findings);
        }
        if (c.oursMarks) {
            ours.m_Side[StudySideKind::Marks] = ourMarks;
            ours.m_SideChanged.insert(StudySideKind::Marks);
        }
        if (c.withoutFindings)
            ours.m_Side.erase(StudySideKind::Findings);
        const int save = c.oursRows ? 3 : 1;
        const auto saveOurs = [&] {
            writer.SetNewStudy(FALSE);
            savekill::Recording recording(save);
            DWORD lastR = savekill::LastR(1);
            return writer.SaveStudy(ours, EventsOf(save), &recording, 0, lastR, lastR);
        };
        const bool asks = c.asksAboutRows || !c.asksAbout.empty();
        ASSERT_EQ(saveOurs(), !asks) << writer.m_strSaveError.toStdString();
        if (asks) {
            ASSERT_TRUE(writer.m_conflict);
            EXPECT_EQ(writer.m_conflict->rows.has_value(), c.asksAboutRows);
            std::set<StudySideKind> asked;
            for (const auto& [kind, version] : writer.m_conflict->kinds)
                asked.insert(kind);
            EXPECT_EQ(asked, c.asksAbout);
            EXPECT_EQ(VersionNow(id), versionBefore);
            EXPECT_EQ(ReadStudySideData(db_, id, ours.m_strStudyMark), sideBefore);
            if (writer.m_conflict->rows)
                ours.m_strReplaceVersion = *writer.m_conflict->rows;
            ours.m_SideReplace = writer.m_conflict->kinds;
            ASSERT_TRUE(saveOurs()) << writer.m_strSaveError.toStdString();
        }
        // The rows: ours where we changed them, else as they stood, with their files and version.
        EXPECT_EQ(writer.m_bRowsWritten, c.oursRows);
        EXPECT_EQ(HeartRates(id), RatesOf(c.oursRows ? 3 : c.theirs == Theirs::SavesRows ? 2 : 1));
        if (!c.oursRows) {
            EXPECT_EQ(VersionNow(id), versionBefore);
            EXPECT_EQ(FilesInFolder(), filesBefore);
        }
        EXPECT_EQ(FilesInFolder(), NamedOnceOrNow());
        // Each kind: ours where we changed it, else as it stood.
        StudySideData expected = sideBefore;
        if (c.oursFindings)
            expected[StudySideKind::Findings] = ourFindings;
        if (c.oursMarks)
            expected[StudySideKind::Marks] = ourMarks;
        EXPECT_EQ(ReadStudySideData(db_, id, ours.m_strStudyMark), expected);
        if (c.theirs == Theirs::StoresFindings && !c.oursFindings) {
            EXPECT_EQ(expected[StudySideKind::Findings], theirFindings);
        }
        // Its next save, changing nothing more, writes nothing and asks nothing.
        ours.m_SideChanged.clear();
        const QString versionAfter = VersionNow(id);
        ASSERT_TRUE(saveOurs()) << writer.m_strSaveError.toStdString();
        EXPECT_FALSE(writer.m_bRowsWritten);
        EXPECT_EQ(VersionNow(id), versionAfter);
    }
}

// What the report editor or the late-potential analysis wrote, stored outside a save: over a
// version the working copy was made from or saw, or over nothing else; the study's row and its
// other kinds keep their versions, whatever becomes of it.
TEST_P(StudyVersionsTest, AKindStoredOutsideASaveWritesOnlyOverAVersionItsCopyKnew)
{
    using Result = TSideStore::Result;
    const QByteArray edited = "findings edited here";
    const QByteArray stored = SideOf(1).at(StudySideKind::Findings).at(QString());
    enum class Before {
        Nothing,
        OtherHolderSavesOtherKinds,
        EarlierBuildSaves,
        OtherHolderStoresFindings,
        OtherHolderSetsFindingsBack,
        EarlierBuildStoresFindings,
        BuildBeforeHistoryStoresFindings,
        DatabaseBackFromACopy,
        DatabaseBackThenOtherHolderStores,
        RowGone,
        RowOfAnotherStudy,
        RowBackFromBeforeItsMark
    };
    const struct {
        const char* what;
        Before before;
        QByteArray ours;
        Result result;
        SideStoredBy by;
    } cases[] = {
        {"stored over the version read", Before::Nothing, edited, Result::Stored, SideStoredBy::Made},
        {"another holder saved since, its findings as they were", Before::OtherHolderSavesOtherKinds, edited,
         Result::Stored, SideStoredBy::Made},
        {"an earlier build saved since", Before::EarlierBuildSaves, edited, Result::Stored, SideStoredBy::Made},
        {"the same findings as stored", Before::Nothing, stored, Result::Unchanged, SideStoredBy::Made},
        {"another holder stored other findings", Before::OtherHolderStoresFindings, edited, Result::TheirsChanged,
         SideStoredBy::Later},
        {"another holder stored other findings, then those read here again", Before::OtherHolderSetsFindingsBack,
         edited, Result::TheirsChanged, SideStoredBy::Later},
        {"an earlier build stored findings without a mark", Before::EarlierBuildStoresFindings, edited,
         Result::TheirsChanged, SideStoredBy::Later},
        {"a build before the history stored findings", Before::BuildBeforeHistoryStoresFindings, edited,
         Result::TheirsChanged, SideStoredBy::Later},
        {"the database back from a copy taken before the holder stored its findings", Before::DatabaseBackFromACopy,
         edited, Result::Stored, SideStoredBy::Earlier},
        {"the same, then another holder stored other findings", Before::DatabaseBackThenOtherHolderStores, edited,
         Result::TheirsChanged, SideStoredBy::Apart},
        {"the row is gone", Before::RowGone, edited, Result::NotOurs, SideStoredBy::Made},
        {"the row holds another study", Before::RowOfAnotherStudy, edited, Result::NotOurs, SideStoredBy::Made},
        {"the row back from a copy taken before it had a mark", Before::RowBackFromBeforeItsMark, edited,
         Result::Stored, SideStoredBy::Made},
    };
    const SideFiles theirFindings = {{QString(), "findings stored on the other workstation"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStudyData ours = SavedNew();
        const int id = ours.m_nStudyId;
        TSideVersions versions = ours.m_SideVersions.at(StudySideKind::Findings);
        ASSERT_EQ(versions.made,
                  StoredKind(ReadStudySideVersions(db_, id, ours.m_strStudyMark), StudySideKind::Findings).version);
        TStudyData theirs = Opened(other_, id, ours.m_nPatientId);
        switch (c.before) {
        case Before::Nothing: break;
        case Before::OtherHolderSavesOtherKinds: {
            CEstudios writer(&other_);
            ASSERT_TRUE(Save(theirs, 2, writer, false)) << writer.m_strSaveError.toStdString();
            break;
        }
        case Before::EarlierBuildSaves: EarlierBuildSavesAgain(id, ours.m_nPatientId); break;
        case Before::OtherHolderStoresFindings:
        case Before::OtherHolderSetsFindingsBack: {
            TSideVersions& known = theirs.m_SideVersions[StudySideKind::Findings];
            const TSideStore first = StoreStudySideKind(other_, id, theirs.m_strStudyMark, theirs.m_KnownVersions,
                                                        StudySideKind::Findings, theirFindings, known);
            ASSERT_EQ(first.result, Result::Stored);
            if (c.before == Before::OtherHolderStoresFindings)
                break;
            // The bytes both read first, stored again: a correction back, not the database put back.
            known = first.now;
            ASSERT_EQ(StoreStudySideKind(other_, id, theirs.m_strStudyMark, theirs.m_KnownVersions,
                                         StudySideKind::Findings, {{QString(), stored}}, known)
                          .result,
                      Result::Stored);
            break;
        }
        case Before::EarlierBuildStoresFindings:
        case Before::BuildBeforeHistoryStoresFindings:
            // Its statements: the kind's rows replaced, without a mark, or with one but no record
            // of the store.
            Sql(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'"), {id});
            if (c.before == Before::EarlierBuildStoresFindings)
                Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest) "
                                   "VALUES (?, ?, 'findings', '', ?, ?)"),
                    {id, ours.m_strStudyMark, theirFindings.begin()->second, DigestsOf(theirFindings).begin()->second});
            else
                Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, "
                                   "StoreMark) VALUES (?, ?, 'findings', '', ?, ?, 'their-mark')"),
                    {id, ours.m_strStudyMark, theirFindings.begin()->second, DigestsOf(theirFindings).begin()->second});
            break;
        case Before::DatabaseBackFromACopy:
        case Before::DatabaseBackThenOtherHolderStores: {
            // The holder stored other findings, which a copy of the database taken before lacks:
            // the copy put back keeps neither their bytes nor the record of their store.
            const SideFiles storedHere = {{QString(), "findings stored here earlier"}};
            const QString storedFirst = versions.made;
            const TSideStore here = StoreStudySideKind(db_, id, ours.m_strStudyMark, ours.m_KnownVersions,
                                                       StudySideKind::Findings, storedHere, versions);
            ASSERT_EQ(here.result, Result::Stored);
            versions = here.now;
            Sql(QStringLiteral("UPDATE StudySideData SET Data = ?, Digest = ?, StoreMark = ? WHERE EstudioID = ? AND "
                               "Kind = 'findings'"),
                {stored, DigestsOf(SideOf(1).at(StudySideKind::Findings)).begin()->second, storedFirst, id});
            Sql(QStringLiteral("DELETE FROM StudySideStores WHERE StoreMark = ?"), {here.now.made});
            if (c.before == Before::DatabaseBackThenOtherHolderStores) {
                TSideVersions known = theirs.m_SideVersions[StudySideKind::Findings];
                ASSERT_EQ(StoreStudySideKind(other_, id, theirs.m_strStudyMark, theirs.m_KnownVersions,
                                             StudySideKind::Findings, theirFindings, known)
                              .result,
                          Result::Stored);
            }
            break;
        }
        case Before::RowGone:
            // Lost to a put-back: no deletion of it is recorded.
            ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(id), 1);
            Sql(QStringLiteral("DELETE FROM DeletedStudies"));
            break;
        case Before::RowOfAnotherStudy:
            Sql(QStringLiteral("UPDATE Estudios SET StudyMark = 'another study' WHERE ID = ?"), {id});
            break;
        case Before::RowBackFromBeforeItsMark:
            Sql(QStringLiteral("UPDATE Estudios SET StudyMark = NULL WHERE ID = ?"), {id});
            break;
        }
        const QString versionBefore = VersionNow(id);
        const StudySideData sideBefore = ReadStudySideData(db_, id, ours.m_strStudyMark);

        const SideFiles mine = {{QString(), c.ours}};
        const TSideStore outcome =
            StoreStudySideKind(db_, id, ours.m_strStudyMark, ours.m_KnownVersions, StudySideKind::Findings, mine, versions);
        EXPECT_EQ(outcome.result, c.result) << outcome.error.toStdString();
        if (c.result != Result::NotOurs) {
            EXPECT_EQ(outcome.by, c.by);
        }
        const StudySideData sideAfter = ReadStudySideData(db_, id, ours.m_strStudyMark);
        // The row's version is never the store's business.
        EXPECT_EQ(VersionNow(id), versionBefore);
        if (c.result == Result::Stored) {
            // A new version of its own, whatever the bytes, written over the copy's: the database's
            // history of it is the copy's, which it brought back where the database had lost it.
            const TSideStored now = StoredKind(ReadStudySideVersions(db_, id, ours.m_strStudyMark), StudySideKind::Findings);
            EXPECT_NE(outcome.now.made, versions.made);
            EXPECT_EQ(now.version, outcome.now.made);
            EXPECT_EQ(now.digest, KindDigestOf(mine));
            std::vector<QString> history = versions.lineage;
            history.push_back(now.version);
            EXPECT_EQ(outcome.now.lineage, history);
            EXPECT_EQ(ReadStudySideHistory(db_, id, ours.m_strStudyMark, StudySideKind::Findings, now.version), history);
            StudySideData expected = sideBefore;
            expected[StudySideKind::Findings] = mine;
            EXPECT_EQ(sideAfter, expected);
        } else {
            EXPECT_EQ(sideAfter, sideBefore);
        }
        const SideFiles expectedTheirs = c.before == Before::OtherHolderSetsFindingsBack
                                             ? SideFiles{{QString(), stored}}
                                             : theirFindings;
        EXPECT_EQ(outcome.theirs, c.result == Result::TheirsChanged ? expectedTheirs : SideFiles());
    }
}

// One study the database lost (a put-back), held by three workstations, each as its document
// holds it, with its patient. Whichever saves first stores it again under its mark (its old
// number free, or given to another study meanwhile), with its patient where that was lost too;
// every later one is told, before it writes anything, where the database keeps the study, and
// its save writes nothing; saved again over the version that row holds, it updates that study.
// One study of that mark, and one patient, whatever the order.
TEST_P(StudyVersionsTest, AStudyTheDatabaseLostIsStoredOnceWhicheverOfItsHoldersSavesItFirst)
{
    CZaveDatabase third;
    ASSERT_TRUE(third.Open(settings_)) << third.LastError().toStdString();
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    const struct {
        const char* what;
        bool numberTaken;  // a new study took the lost study's number
        bool patientLost;  // the put-back lost the patient too
        std::vector<int> order;
    } cases[] = {
        {"its number free, the first holder first", false, false, {0, 1, 2}},
        {"its number free, the last holder first, its patient lost", false, true, {2, 0, 1}},
        {"its number taken, the first holder first, its patient lost", true, true, {0, 1, 2}},
        {"its number taken, the middle holder first", true, false, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CZaveDatabase*> desks = {&db_, &other_, &third};
        std::vector<TStudyData> held(3);
        held[0] = NewStudy(QStringLiteral("7"));
        held[0].m_PatientRow = ReadPatientRow(db_, held[0].m_nPatientId);
        {
            CEstudios writer(&db_);
            ASSERT_TRUE(Save(held[0], 1, writer)) << writer.m_strSaveError.toStdString();
        }
        const int lost = held[0].m_nStudyId;
        const int patient = held[0].m_nPatientId;
        const QString mark = held[0].m_strStudyMark;
        const QString patientMark = held[0].m_PatientRow->value(patient_row::kMark).toString();
        for (int desk : {1, 2}) {
            held[desk] = Opened(*desks[desk], lost, patient);
            held[desk].m_PatientRow = ReadPatientRow(*desks[desk], patient);
        }
        // The put-back: the study's rows are gone, and its patient with them where the case says.
        ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(lost), 1);
        Sql(QStringLiteral("DELETE FROM DeletedStudies"));
        if (c.patientLost)
            Sql(QStringLiteral("DELETE FROM Pacientes WHERE ID = ?"), {patient});
        const QString anotherMark = NewStudyMark();
        if (c.numberTaken)
            Sql(QStringLiteral("INSERT INTO Estudios (ID, tipo_estudio, solicitante, StudyMark) %1 VALUES (?, 1, 'Dr B', ?)")
                    .arg(postgres ? QStringLiteral("OVERRIDING SYSTEM VALUE") : QString()),
                {lost, anotherMark});
        const int patients = Count(QStringLiteral("Pacientes"));

        int storedAs = 0;
        for (const int desk : c.order) {
            SCOPED_TRACE(desk);
            TStudyData& ours = held[desk];
            CEstudios writer(desks[desk]);
            const int save = desk + 1;
            if (storedAs == 0) {
                ASSERT_TRUE(Save(ours, save, writer)) << writer.m_strSaveError.toStdString();
                EXPECT_EQ(writer.m_nNoLongerOurs, lost);
                EXPECT_EQ(writer.m_bOtherStudyInRow, c.numberTaken);
                EXPECT_EQ(writer.m_nPatientStoredAgainFrom, c.patientLost ? patient : 0);
                EXPECT_EQ(ours.m_strStudyMark, mark);
                storedAs = ours.m_nStudyId;
                ASSERT_NE(storedAs, lost);
            } else {
                // Told before anything is written where the database keeps the study.
                const CEstudios::RowStand stand = writer.StandOfRow(ours);
                EXPECT_EQ(stand.standing, CEstudios::RowStanding::Gone);
                EXPECT_EQ(stand.storedAs, storedAs);
                EXPECT_EQ(stand.version, VersionNow(storedAs));
                const std::vector<int> ratesBefore = HeartRates(storedAs);
                const std::set<QString> filesBefore = FilesInFolder();
                EXPECT_FALSE(Save(ours, save, writer));
                EXPECT_TRUE(writer.m_strSaveError.isEmpty()) << writer.m_strSaveError.toStdString();
                ASSERT_TRUE(writer.m_conflict);
                EXPECT_EQ(writer.m_conflict->storedAs, storedAs);
                EXPECT_EQ(writer.m_conflict->rows, VersionNow(storedAs));
                EXPECT_EQ(writer.m_nNoLongerOurs, 0);
                EXPECT_EQ(writer.m_nPatientStoredAgainFrom, 0);
                EXPECT_EQ(ours.m_nStudyId, lost);
                EXPECT_EQ(HeartRates(storedAs), ratesBefore);
                EXPECT_EQ(FilesInFolder(), filesBefore);
                // The user agrees: saved over the version that row holds, it updates that study.
                ours.m_nStudyId = writer.m_conflict->storedAs;
                ours.m_strReplaceVersion = *writer.m_conflict->rows;
                ours.m_SideReplace = writer.m_conflict->kinds;
                ASSERT_TRUE(Save(ours, save, writer)) << writer.m_strSaveError.toStdString();
                EXPECT_EQ(writer.m_nNoLongerOurs, 0);
                EXPECT_EQ(writer.m_nPatientStoredAgainFrom, 0);
                EXPECT_EQ(ours.m_nStudyId, storedAs);
            }
            EXPECT_EQ(StudiesWithMark(db_, mark), std::vector<int>{storedAs});
            EXPECT_EQ(HeartRates(storedAs), RatesOf(save));
            EXPECT_EQ(ReadStudySideData(db_, storedAs, mark), SideOf(save));
            EXPECT_EQ(VersionNow(storedAs), ours.m_strRowVersion);
        }
        // One study of the mark and one patient, whose mark it is; the study that took the old
        // number is as it was; every file a row names is there.
        EXPECT_EQ(Count(QStringLiteral("Pacientes")), patients + (c.patientLost ? 1 : 0));
        EXPECT_EQ(Count(QStringLiteral("Pacientes"), QStringLiteral("PatientMark = ?"), {patientMark}), 1);
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ? AND paciente_id IN (SELECT ID FROM Pacientes "
                                                                   "WHERE PatientMark = ?)"),
                        {storedAs, patientMark}),
                  1);
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ? AND StudyMark = ? AND solicitante = 'Dr B'"),
                        {lost, anotherMark}),
                  c.numberTaken ? 1 : 0);
        for (const QString& name : NamedByRows())
            EXPECT_TRUE(FilesInFolder().count(name)) << name.toStdString();
    }
    third.Close();
}

// A study deleted on purpose is a fact the database records with the deletion, by the study's
// mark: a holder's save stores nothing of it, and says why, until the user agrees; then it is
// stored again once. A deletion the database refuses records nothing.
TEST_P(StudyVersionsTest, ADeletedStudyIsRecordedAndStoredAgainOnlyWhereItsHolderAgrees)
{
    const TStudyData first = SavedNew();
    const int id = first.m_nStudyId;
    const QString mark = first.m_strStudyMark;
    TStudyData held = Opened(other_, id, first.m_nPatientId);
    ASSERT_EQ(held.m_strStudyMark, mark);

    // Refused, the deletion leaves the study and records nothing.
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    if (postgres)
        Sql(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                           "LANGUAGE plpgsql"));
    Sql(postgres
            ? QStringLiteral("CREATE TRIGGER RefuseDelete BEFORE DELETE ON Estudios FOR EACH ROW EXECUTE FUNCTION refuse()")
            : QStringLiteral("CREATE TRIGGER RefuseDelete BEFORE DELETE ON Estudios BEGIN SELECT RAISE(ABORT, 'refused'); "
                             "END"));
    EXPECT_NE(CDB_Estudios(&db_).DeleteStudy(id), 1);
    EXPECT_FALSE(ReadStudyDeletion(db_, mark));
    Sql(postgres ? QStringLiteral("DROP TRIGGER RefuseDelete ON Estudios")
                                                 : QStringLiteral("DROP TRIGGER RefuseDelete"));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(id), 1);
    const std::optional<TStudyDeletion> deleted = ReadStudyDeletion(other_, mark);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->studyId, id);
    EXPECT_EQ(deleted->workstation, ThisWorkstation());
    EXPECT_TRUE(deleted->Here());
    EXPECT_GE(deleted->when, before);
    EXPECT_LE(deleted->when, QDateTime::currentDateTime().addSecs(1));

    // The holder's writer tells the deletion apart from a loss.
    CEstudios writer(&other_);
    const CEstudios::RowStand stand = writer.StandOfRow(held);
    EXPECT_EQ(stand.standing, CEstudios::RowStanding::Deleted);
    EXPECT_EQ(stand.storedAs, 0);
    ASSERT_TRUE(stand.deleted);
    EXPECT_EQ(stand.deleted->when, deleted->when);

    // Unagreed, its save writes nothing: no row, no file.
    const std::set<QString> filesBefore = FilesInFolder();
    const int studies = Count(QStringLiteral("Estudios"));
    EXPECT_FALSE(Save(held, 2, writer));
    EXPECT_TRUE(writer.m_strSaveError.isEmpty()) << writer.m_strSaveError.toStdString();
    ASSERT_TRUE(writer.m_conflict);
    ASSERT_TRUE(writer.m_conflict->deleted);
    EXPECT_EQ(writer.m_conflict->deleted->when, deleted->when);
    EXPECT_EQ(writer.m_conflict->storedAs, 0);
    EXPECT_EQ(held.m_nStudyId, id);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), studies);
    EXPECT_TRUE(StudiesWithMark(db_, mark).empty());
    EXPECT_EQ(FilesInFolder(), filesBefore);

    // Agreed, it is stored again, once, under its mark.
    held.m_bStoreDeletedAgain = true;
    ASSERT_TRUE(Save(held, 2, writer)) << writer.m_strSaveError.toStdString();
    EXPECT_EQ(writer.m_nNoLongerOurs, id);
    EXPECT_NE(held.m_nStudyId, id);
    EXPECT_EQ(StudiesWithMark(db_, mark), std::vector<int>{held.m_nStudyId});
    EXPECT_EQ(HeartRates(held.m_nStudyId), RatesOf(2));
    EXPECT_EQ(Count(QStringLiteral("Estudios")), studies + 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyVersionsTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

// A server holds a row for as long as the transaction that wrote it is open: a workstation
// whose line went silent in the middle of a save holds it until the server notices.
class HeldRowTest : public StudyVersionsTest {};

// The start marks every row an earlier version stored that it can, never waiting without a
// bound for a row another transaction holds: that one takes its mark at a later start.
TEST_P(HeldRowTest, TheStartMarksEveryRowButOneAnotherTransactionHoldsWhichALaterStartMarks)
{
    std::vector<int> ids;
    for (const char* dni : {"1", "2", "3"}) {
        TStudyData s = NewStudy(QString::fromLatin1(dni));
        ASSERT_TRUE(savekill::SaveAsAnEarlierVersion(db_, s, 1));
        ids.push_back(s.m_nStudyId);
    }
    const int heldId = ids[1];
    const auto markOf = [&](int id) { return ReadStudyRowMarks(db_, id).studyMark; };

    QSqlQuery hold(other_.Handle());
    // Were the marking to wait without a bound, the server would end the holder after a minute
    // and the held row would take its mark: the test fails instead of hanging.
    ASSERT_TRUE(hold.exec(QStringLiteral("SET idle_in_transaction_session_timeout = '60s'")));
    ASSERT_TRUE(other_.Handle().transaction());
    ASSERT_TRUE(hold.prepare(QStringLiteral("UPDATE Estudios SET solicitante = 'Dr B' WHERE ID = ?")));
    hold.addBindValue(heldId);
    ASSERT_TRUE(hold.exec()) << hold.lastError().text().toStdString();

    const SchemaUpgradeOutcome started = TestAndUpdate(db_);
    EXPECT_TRUE(started.ok) << started.failure.toStdString();
    for (int id : ids) {
        if (id == heldId)
            EXPECT_EQ(markOf(id), QString());
        else
            EXPECT_EQ(markOf(id), DerivedRowMark(db_, id)) << id;
    }

    hold.finish();
    ASSERT_TRUE(other_.Handle().rollback()) << other_.Handle().lastError().text().toStdString();
    EXPECT_EQ(MarkUnmarkedStudyRows(db_), 1);
    EXPECT_EQ(markOf(heldId), DerivedRowMark(db_, heldId));
}

// The first of two saves at one moment, held by its save step hook once its transaction has
// written the study's row, until the test lets it go; the hook lets every other save go on.
struct HeldFirstSave {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id thread;
    CZaveDatabase* db = nullptr;
    bool holding = false;
    bool released = false;
};
HeldFirstSave* g_heldFirstSave = nullptr;

void HoldTheFirstSaveInItsTransaction(int)
{
    HeldFirstSave& held = *g_heldFirstSave;
    std::unique_lock lock(held.mutex);
    if (held.holding || std::this_thread::get_id() != held.thread || !held.db->InTransaction())
        return;
    held.holding = true;
    held.changed.notify_all();
    held.changed.wait(lock, [&held] { return held.released; });
}

// Two workstations save one study the database lost at the same moment, each on a connection of
// its own: the first one's transaction has inserted the study under its mark, and the second
// one's insert waits for it, then writes nothing and finds the study the first one stored. One
// study; the second is told where it is, and saved over that version it updates that study.
TEST_P(HeldRowTest, TwoSavesAtOneMomentOfAStudyTheDatabaseLostStoreItOnce)
{
    TStudyData first = NewStudy(QStringLiteral("7"));
    first.m_PatientRow = ReadPatientRow(db_, first.m_nPatientId);
    {
        CEstudios writer(&db_);
        ASSERT_TRUE(Save(first, 1, writer)) << writer.m_strSaveError.toStdString();
    }
    const int lost = first.m_nStudyId;
    const QString mark = first.m_strStudyMark;
    TStudyData second = Opened(other_, lost, first.m_nPatientId);
    second.m_PatientRow = ReadPatientRow(other_, first.m_nPatientId);
    // Lost to a put-back: no deletion of it is recorded.
    ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(lost), 1);
    Sql(QStringLiteral("DELETE FROM DeletedStudies"));
    const int patients = Count(QStringLiteral("Pacientes"));

    struct Outcome {
        BOOL saved = FALSE;
        QString error;
        std::optional<CStudySaveConflict> conflict;
        int noLongerOurs = 0;
    };
    Outcome firstSave, secondSave;
    std::atomic<int> secondBackend{0};
    std::atomic<bool> secondDone{false};
    HeldFirstSave held;
    // The second waits for the first one's row as long as it takes.
    DatabaseSettings settings = settings_;
    settings.rowWait = std::chrono::minutes(10);
    const auto saveOnADeskOfItsOwn = [&](TStudyData& s, int save, Outcome& outcome, bool holds) {
        CZaveDatabase db;
        if (!db.Open(settings)) {
            outcome.error = db.LastError();
            return;
        }
        if (holds) {
            const std::lock_guard lock(held.mutex);
            held.thread = std::this_thread::get_id();
            held.db = &db;
        } else {
            QSqlQuery backend(db.Handle());
            if (backend.exec(QStringLiteral("SELECT pg_backend_pid()")) && backend.next())
                secondBackend = backend.value(0).toInt();
        }
        CEstudios writer(&db);
        outcome.saved = Save(s, save, writer);
        outcome.error = writer.m_strSaveError;
        outcome.conflict = writer.m_conflict;
        outcome.noLongerOurs = writer.m_nNoLongerOurs;
        db.Close();
    };
    const auto release = [&held] {
        const std::lock_guard lock(held.mutex);
        held.released = true;
        held.changed.notify_all();
    };
    g_heldFirstSave = &held;
    zave::testing::SetSaveStepHook(&HoldTheFirstSaveInItsTransaction);
    std::thread firstDesk([&] { saveOnADeskOfItsOwn(first, 3, firstSave, true); });
    bool holding = false;
    {
        std::unique_lock lock(held.mutex);
        holding = held.changed.wait_for(lock, std::chrono::minutes(2), [&held] { return held.holding; });
    }
    std::thread secondDesk;
    QString waitedFor;
    if (holding) {
        secondDesk = std::thread([&] {
            saveOnADeskOfItsOwn(second, 2, secondSave, false);
            secondDone = true;
        });
        // The second save's insert waits for the first one's transaction.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!secondDone && std::chrono::steady_clock::now() < limit) {
            if (secondBackend != 0) {
                QSqlQuery waiting = Sql(QStringLiteral("SELECT wait_event_type, query FROM pg_stat_activity WHERE pid = ?"),
                                        {secondBackend.load()});
                if (waiting.next() && waiting.value(0).toString() == QStringLiteral("Lock")) {
                    waitedFor = waiting.value(1).toString();
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    release();
    firstDesk.join();
    if (secondDesk.joinable())
        secondDesk.join();
    zave::testing::SetSaveStepHook(nullptr);
    g_heldFirstSave = nullptr;
    ASSERT_TRUE(holding) << "the first save never wrote the study's row: " << firstSave.error.toStdString();
    // Its insert of the study under the study's mark.
    EXPECT_TRUE(waitedFor.contains(mark)) << "the second save did not wait for the first one's row: "
                                          << waitedFor.toStdString();

    ASSERT_TRUE(firstSave.saved) << firstSave.error.toStdString();
    EXPECT_EQ(firstSave.noLongerOurs, lost);
    const int storedAs = first.m_nStudyId;
    EXPECT_FALSE(secondSave.saved);
    EXPECT_TRUE(secondSave.error.isEmpty()) << secondSave.error.toStdString();
    ASSERT_TRUE(secondSave.conflict);
    EXPECT_EQ(secondSave.conflict->storedAs, storedAs);
    EXPECT_EQ(secondSave.conflict->rows, VersionNow(storedAs));
    EXPECT_EQ(secondSave.noLongerOurs, 0);
    EXPECT_EQ(second.m_nStudyId, lost);
    EXPECT_EQ(StudiesWithMark(db_, mark), std::vector<int>{storedAs});
    EXPECT_EQ(HeartRates(storedAs), RatesOf(3));
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), patients);
    EXPECT_EQ(FilesInFolder(), NamedOnceOrNow());

    second.m_nStudyId = secondSave.conflict->storedAs;
    second.m_strReplaceVersion = *secondSave.conflict->rows;
    second.m_SideReplace = secondSave.conflict->kinds;
    CEstudios writer(&other_);
    ASSERT_TRUE(Save(second, 2, writer)) << writer.m_strSaveError.toStdString();
    EXPECT_EQ(second.m_nStudyId, storedAs);
    EXPECT_EQ(StudiesWithMark(db_, mark), std::vector<int>{storedAs});
    EXPECT_EQ(HeartRates(storedAs), RatesOf(2));
    EXPECT_EQ(ReadStudySideData(db_, storedAs, mark), SideOf(2));
}

INSTANTIATE_TEST_SUITE_P(Server, HeldRowTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
