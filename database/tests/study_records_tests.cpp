/*
 * Tests, run once on SQLite and once on PostgreSQL, that study rows, stage rows, signal-file rows
 * and side data written through CEstudios read back intact through the CDB_ readers. The fixture
 * builds a filled-in TStudyData and TStageData, and each test writes them with SetNewStudy(TRUE)
 * followed by InsertOrUpdateStudyRow(s, -1), then SaveStageRow. The flag has to be set again
 * before every new insert, because the insert clears it. Other tests open a second CZaveDatabase
 * that holds a study row, to check how statements behave when they meet a held row. The last tests
 * cover transactions that end without a commit and commits whose pending file cannot be written.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

#include <zave/registry.h>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;

namespace {

// The connection db_, its settings_, the collected messages_, dir_, and helpers such as
// AddPatient, Count and Sql are inherited from DatabaseTest; the suite is instantiated for both
// engines at the end of the file.
class StudyRecordsTest : public DatabaseTest {
protected:
    // The study has no id yet, so an insert assigns one. The leap-day date, the apostrophe, the
    // accented operator and the 1000-character interpretation are all compared after the
    // read-back, so a quoting, encoding or truncation error would show up there.
    TStudyData NewStudy(int patient)
    {
        TStudyData s;
        // -1 means there is no id yet; after a successful insert, InsertOrUpdateStudyRow has
        // replaced it with the new positive key.
        s.m_nStudyId = -1;
        s.m_Date = QDateTime(QDate(2024, 2, 29), QTime(8, 15, 30));
        s.m_nPatientId = patient;
        s.m_strOperator = QStringLiteral("Técnico");
        s.m_strReferring = QStringLiteral("Dr. O'Neill");
        s.m_strWeight = QStringLiteral("72.5");
        // An empty height is read back as 0.0, as the round-trip test checks.
        s.m_strHeight = QString();
        s.m_strInterpretation = QString(1000, u'i');
        s.m_strMedication = QStringLiteral("Atenolol");
        s.m_strProtocolName = QStringLiteral("Bruce");
        s.m_strProtocolType = QStringLiteral("Treadmill");
        s.m_nStudyType = 1;
        s.m_strObservations = QStringLiteral("Sin cambios");
        s.m_nSaveFormat = 1;
        s.m_nTimeSaved = 10;
        s.m_strPrintConfig = QStringLiteral("Config A");
        return s;
    }

    // Builds stage index of one study covering frames firstFrame up to endFrame. For example,
    // index 1 with frames 1000 to 2000 gives 1000 frames, a length of 1000 * kFrameBytes, systolic
    // 121 and heart rate 91.
    TStageData Stage(int studyId, int index, int firstFrame, int endFrame)
    {
        TStageData d;
        d.m_nStudyId = studyId;
        d.m_nStageNumber = index;
        d.m_nSystolic = 120 + index;
        d.m_nDiastolic = 80;
        d.m_nHeartRate = 90 + index;
        d.m_nStartTime = firstFrame;
        d.m_strDescription = QStringLiteral("Etapa %1").arg(index);
        d.m_strLoad = QStringLiteral("2.7 km/h");
        d.m_nFirstFrame = firstFrame;
        d.m_nEndFrame = endFrame;
        d.m_nFrames = endFrame - firstFrame;
        d.m_nLength = d.m_nFrames * kFrameBytes;
        d.m_nPrintPercent = 6;
        d.m_strInterpretation = QStringLiteral("Ritmo sinusal");
        return d;
    }
};

// Both engines store a text alike: what one of them cannot keep as it is becomes U+FFFD there
// and on the other.
TEST_P(StudyRecordsTest, ALoneSurrogateOrANulIsStoredAsAReplacementAndKeepsTheNextCharacter)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("1"));
    // The two halves of one surrogate pair; either one on its own is not a complete character.
    const QString high(QChar(char16_t(0xD83D)));
    const QString low(QChar(char16_t(0xDE00)));
    const QString replaced(QChar::ReplacementCharacter);
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    // Each lone surrogate or NUL becomes one U+FFFD, and the characters around it stay in place;
    // only an adjacent high and low pair survives unchanged.
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {high + a + b, replaced + a + b},
        {a + low + b, a + replaced + b},
        {a + high, a + replaced},
        {high + low + b, high + low + b},  // a whole pair stays
        {a + QChar(u'\0') + b, a + replaced + b},
        {QChar(u'\0') + a + QChar(u'\0'), replaced + a + replaced},
    };
    // Each case gets a fresh writer and its own study row, so each read sees only that case's
    // text.
    for (const auto& c : cases) {
        CEstudios writer(&db_);
        TStudyData s = NewStudy(patient);
        s.m_strMedication = c.typed;
        writer.SetNewStudy(TRUE);
        ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
        TStudyData read;
        ASSERT_TRUE(CDB_Estudios(&db_).GetStudyData4(s.m_nStudyId, read));
        EXPECT_EQ(read.m_strMedication, c.stored);
    }
    // A search text with a NUL runs on both engines and finds only what holds the mark.
    const StatementResult found = db_.Execute(QStringLiteral("GetPatientsFiltered"),
                                              {QStringLiteral("A") + QChar(u'\0'), QString(), QString()});
    // The patient stored as "Ana" holds no NUL, so a search text carrying one matches nothing
    // instead of failing or matching on the "A" alone.
    EXPECT_TRUE(found.rows.empty());
    // The same filter with plain "An" finds the single patient, which shows that the empty result
    // above comes from the NUL.
    EXPECT_EQ(db_.Execute(QStringLiteral("GetPatientsFiltered"), {QStringLiteral("An"), QString(), QString()}).rows.size(),
              1u);
}

// A column of 255 characters keeps 255 characters, each one, also beyond the Basic Multilingual
// Plane (two UTF-16 units each), and reads them back whole.
TEST_P(StudyRecordsTest, TheLongTextsKeepEveryCharacterBeyondTheBasicPlane)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("1"));
    // U+1F600 is one character stored as two UTF-16 units. face.repeated(255) is therefore 255
    // characters but 510 units, and the second text is 254 + 1 = 255 characters but 256 units.
    const QString face = QString::fromUcs4(U"\U0001F600", 1);
    const QString texts[] = {face.repeated(255), QStringLiteral("a").repeated(254) + face};
    for (const QString& text : texts) {
        CEstudios writer(&db_);
        TStudyData s = NewStudy(patient);
        // The same text goes into three columns, so each one is checked at the full 255
        // characters.
        s.m_strReferring = s.m_strMedication = s.m_strAdditionalInfo = text;
        writer.SetNewStudy(TRUE);
        ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
        TStudyData read;
        ASSERT_TRUE(CDB_Estudios(&db_).GetStudyData4(s.m_nStudyId, read));
        EXPECT_EQ(read.m_strReferring, text);
        EXPECT_EQ(read.m_strMedication, text);
        EXPECT_EQ(read.m_strAdditionalInfo, text);
    }
}

TEST_P(StudyRecordsTest, StudyRowIsInsertedWithItsOwnKeyUpdatedAndReadBack)
{
    const int patient = AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("123"));
    CEstudios writer(&db_);
    TStudyData s = NewStudy(patient);
    writer.SetNewStudy(TRUE);
    // An id of -1 together with the new-study flag makes this an insert.
    ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
    EXPECT_GT(s.m_nStudyId, 0);
    // A successful insert clears the flag, so the next new study has to set it again.
    EXPECT_FALSE(writer.m_bNewStudy);
    EXPECT_EQ(CDB_GetLastStageID(&db_).GetLastStudyID(), s.m_nStudyId);

    // A study without id and without the flag writes nothing.
    TStudyData other = NewStudy(patient);
    // Without an id and without the flag, the call still reports success but writes no row, as the
    // count of one shows.
    EXPECT_TRUE(writer.InsertOrUpdateStudyRow(other, -1));
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);

    s.m_strObservations = QStringLiteral("Depresión del ST");
    // Passing the study's own key as the second argument updates that row in place instead of
    // inserting.
    ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, s.m_nStudyId));

    TStudyData read;
    CDB_Estudios studies(&db_);
    ASSERT_TRUE(studies.GetStudyData4(s.m_nStudyId, read));
    EXPECT_EQ(read.m_nStudyId, s.m_nStudyId);
    // The patient name is built from the patient row as "last, first".
    EXPECT_EQ(read.m_strPatientName, QStringLiteral("Muñoz, José"));
    EXPECT_EQ(read.m_strPatientDni, QStringLiteral("123"));
    EXPECT_EQ(read.m_strAttendantName, QString()) << "no attendant, no name";
    EXPECT_EQ(read.m_strReferring, QStringLiteral("Dr. O'Neill"));
    EXPECT_EQ(read.m_strOperator, QStringLiteral("Técnico"));
    // Weight and height are compared as numbers, because the stored form of the text can differ
    // from what was typed.
    EXPECT_EQ(read.m_strWeight.toDouble(), 72.5);
    EXPECT_EQ(read.m_strHeight.toDouble(), 0.0);
    EXPECT_EQ(read.m_Date, s.m_Date);
    EXPECT_EQ(read.m_strInterpretation, s.m_strInterpretation);
    EXPECT_EQ(read.m_strObservations, QStringLiteral("Depresión del ST"));
    EXPECT_EQ(read.m_strProtocolName, QStringLiteral("Bruce"));
    EXPECT_EQ(read.m_strProtocolType, QStringLiteral("Treadmill"));
    EXPECT_EQ(read.m_nStudyType, 1);
    EXPECT_EQ(read.m_nSaveFormat, 1);
    EXPECT_EQ(read.m_nTimeSaved, 10);
    EXPECT_EQ(read.m_strPrintConfig, QStringLiteral("Config A"));
    // A key with no row makes GetStudyData4 return false.
    EXPECT_FALSE(studies.GetStudyData4(s.m_nStudyId + 100, read));
}

// Open Study gives a row an earlier version stored its mark. While another transaction holds
// the row (an earlier version's save, a workstation whose line went silent), the write gives up
// within its bound: the study opens with the mark the row would take, nobody is told, and a
// later open gives the row that very mark.
TEST_P(StudyRecordsTest, OpenStudyGoesOnWithTheRowsMarkWhileAnotherTransactionHoldsTheRow)
{
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    CEstudios writer(&db_);
    TStudyData s = NewStudy(AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7")));
    writer.SetNewStudy(TRUE);
    // The insert leaves StudyMark empty, like a row stored without a mark.
    ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));  // as an earlier version stores it: without a mark
    // Its signal file, which its mark is made from.
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID, DataLength, DataCrc) "
                       "VALUES (?, '00000077', 0, 320, 5)"),
        {s.m_nStudyId});
    // Returns "no row" when the row is missing, so a missing row is never mistaken for an empty
    // mark.
    const auto rowMark = [&] {
        QSqlQuery row = Sql(QStringLiteral("SELECT StudyMark FROM Estudios WHERE ID = ?"), {s.m_nStudyId});
        return row.next() ? row.value(0).toString() : QStringLiteral("no row");
    };
    // Opens the study the way Open Study does; the protocol check confirms that the data loaded
    // even though the mark write could not go through.
    const auto opened = [&] {
        TStudyData read;
        EXPECT_TRUE(CDB_Estudios(&db_).GetStudyData4(s.m_nStudyId, read));
        EXPECT_EQ(read.m_strProtocolName, QStringLiteral("Bruce"));
        return read.m_strStudyMark;
    };

    CZaveDatabase holder;
    ASSERT_TRUE(holder.Open(settings_)) << holder.LastError().toStdString();
    QSqlQuery hold(holder.Handle());
    // Were the open to wait without a bound, the server would end the holder after a minute
    // and the open's write would go through: the test fails instead of hanging.
    if (pg) {
        ASSERT_TRUE(hold.exec(QStringLiteral("SET idle_in_transaction_session_timeout = '60s'")));
    }
    // The holder's uncommitted update keeps the study row locked until the rollback.
    ASSERT_TRUE(holder.Handle().transaction());
    ASSERT_TRUE(hold.prepare(QStringLiteral("UPDATE Estudios SET solicitante = 'Dr B' WHERE ID = ?")));
    hold.addBindValue(s.m_nStudyId);
    ASSERT_TRUE(hold.exec()) << hold.lastError().text().toStdString();
    // The open ends within its bound and still returns a non-empty mark while the row is held.
    const QString whileHeld = opened();
    EXPECT_FALSE(whileHeld.isEmpty());
    hold.finish();
    ASSERT_TRUE(holder.Handle().rollback()) << holder.Handle().lastError().text().toStdString();
    // The mark is still empty after the holder lets go, so the write made during the open did not
    // land.
    EXPECT_EQ(rowMark(), QString());
    // Nothing was reported to the user.
    EXPECT_TRUE(messages_.messages.empty());

    // Opening again once the row is free gives the same mark, and this time it is stored in the
    // row.
    EXPECT_EQ(opened(), whileHeld);
    EXPECT_EQ(rowMark(), whileHeld);
    if (pg) {
        // The bound ended with the write's own transaction: the connection's own is back.
        QSqlQuery setting = Sql(QStringLiteral("SELECT setting FROM pg_settings WHERE name = 'lock_timeout'"));
        ASSERT_TRUE(setting.next());
        // After the open's bounded write, lock_timeout equals the connection's RowWait count
        // again.
        EXPECT_EQ(setting.value(0).toString(), QString::number(db_.RowWait().count()));
    }
}

// A statement that takes a study's row another connection holds (a workstation stopped in the
// middle of a store) waits no longer than the connection's bound, on either engine and by either
// of the server's two roads: it is refused, saying in the user's language that another
// workstation holds the study, and undone alone; its transaction goes on, and once the row is
// free the same statement goes through.
TEST_P(StudyRecordsTest, AStatementOnAHeldStudyRowIsRefusedPastTheBoundSayingWhoHoldsIt)
{
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    // A bare study row inserted directly, so this test does not depend on the study writer.
    QSqlQuery row = Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('held') RETURNING ID"));
    ASSERT_TRUE(row.next());
    const int id = row.value(0).toInt();
    row.finish();
    const QString mark = MarkStudyRow(db_, id);
    DatabaseSettings bounded = settings_;
    // Our connection waits at most 100 ms on a held row; the holder keeps the default settings.
    bounded.rowWait = std::chrono::milliseconds(100);
    CZaveDatabase ours;
    ASSERT_TRUE(ours.Open(bounded)) << ours.LastError().toStdString();
    EXPECT_EQ(ours.RowWait(), std::chrono::milliseconds(100));

    CZaveDatabase holder;
    ASSERT_TRUE(holder.Open(settings_)) << holder.LastError().toStdString();
    // Kept in an optional so the holder's transaction can be ended on purpose with reset() further
    // down.
    std::optional<CZaveDatabase::Transaction> holding(std::in_place, holder);
    QSqlQuery hold(holder.Handle());
    // Each engine takes the row in its own way: PostgreSQL with SELECT FOR UPDATE, SQLite with an
    // update that leaves the value unchanged.
    ASSERT_TRUE(hold.prepare(pg ? QStringLiteral("SELECT ID FROM Estudios WHERE ID = ? FOR UPDATE")
                                : QStringLiteral("UPDATE Estudios SET operador = operador WHERE ID = ?")));
    hold.addBindValue(id);
    ASSERT_TRUE(hold.exec()) << hold.lastError().text().toStdString();
    const QByteArray bytes("findings");
    const QVariantList item = {id, mark, StudySideKindName(StudySideKind::Findings), QString(), bytes,
                               KindDigestOf({{QString(), bytes}}), QStringLiteral("store-1")};
    // On a server the holder's store of the same file, not committed yet, holds its key too.
    if (pg)
        holder.Execute(QStringLiteral("InsertStudySideItem"), item);
    {
        CZaveDatabase::Transaction transaction(ours);
        // Passes only when the statement throws CDBException carrying RowHeldText; a statement
        // that runs normally records a failure.
        const auto refused = [&](const char* statement, const QVariantList& values) {
            try {
                ours.Execute(QString::fromLatin1(statement), values);
                ADD_FAILURE() << statement << " was not refused";
            } catch (const CDBException& e) {
                EXPECT_EQ(e.m_strError, CZaveDatabase::RowHeldText()) << statement;
            }
        };
        refused("LockOwnStudyRow", {id, mark});
        // On a server, through the client library's own road too (the store of large values).
        if (pg)
            refused("InsertStudySideItem", item);
        // After both refusals, the same transaction can still read the row's marks, so a refusal
        // undoes only its own statement.
        EXPECT_EQ(ReadStudyRowMarks(ours, id).studyMark, mark);
    }
    hold.finish();
    // Ends the holder's transaction without a commit, which frees the row and discards its
    // uncommitted side item.
    holding.reset();
    {
        CZaveDatabase::Transaction transaction(ours);
        // With the row free, the lock statement returns the row and the side item stores normally.
        EXPECT_EQ(ours.Execute(QStringLiteral("LockOwnStudyRow"), {id, mark}).rows.size(), 1u);
        ours.Execute(QStringLiteral("InsertStudySideItem"), item);
        transaction.Commit();
    }
    // Only the findings stored by our committed transaction are read back.
    EXPECT_EQ(ReadStudySideKind(db_, id, mark, StudySideKind::Findings), (SideFiles{{QString(), bytes}}));
}

TEST_P(StudyRecordsTest, StagesAreInsertedThenUpdatedInPlaceWithOneRowPerFile)
{
    UseDataDir();
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    CEstudios writer(&db_);
    TStudyData s = NewStudy(patient);
    writer.SetNewStudy(TRUE);
    ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
    // The fake sampler holds the blocks of 3000 frames, enough for three stages of 1000 frames
    // each.
    FakeSamplerBlocks sampler(3000);
    const int base = ReadBaseFileNumber();
    EXPECT_EQ(base, 1);  // a fresh install never numbers a file 0
    for (int i = 0; i < 3; ++i) {
        TStageData d = Stage(s.m_nStudyId, i, i * 1000, (i + 1) * 1000);
        // A last-saved file number of 0 makes every stage an insert; each stage gets file number
        // base + i.
        ASSERT_TRUE(writer.SaveStageRow(d, 0, base + i, 0, &sampler));
    }
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 3);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 3);
    // Stage keys here are given out in order, so the file base + 1 belongs to the second of the
    // three stages, one below the largest key.
    EXPECT_EQ(CDB_DataEstudios(&db_).FindStageOfFile(base + 1, s.m_nStudyId), CDB_GetLastStageID(&db_).GetLastStageID() - 1);

    // Saving again: stages up to the last saved number are updated, later ones inserted.
    for (int i = 0; i < 4; ++i) {
        TStageData d = Stage(s.m_nStudyId, i, i * 700, (i + 1) * 700);
        d.m_nHeartRate = 150 + i;
        // Files base to base + 2 are at or below the last saved number and are updated in place;
        // base + 3 is above it and is inserted, which gives four rows and no duplicates.
        ASSERT_TRUE(writer.SaveStageRow(d, 0, base + i, base + 2, &sampler));
    }
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 4);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {s.m_nStudyId}), 4);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 4);
    // No signal row is left with a negative stage id after the updates.
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EtapaID < 0")), 0);

    CDB_EtapasEstudio stages(&db_);
    // GetErgoEvents(s) loads this study's stages in stage order, then the reader moves through
    // them with IsEOF and MoveNext.
    stages.GetErgoEvents(s);
    int row = 0;
    for (; !stages.IsEOF(); stages.MoveNext(), ++row) {
        EXPECT_EQ(stages.GetPulsaciones(), 150 + row);
        EXPECT_EQ(stages.GetEtapaNum(), row);
        EXPECT_EQ(stages.GetTickInicio(), row * 700);
        EXPECT_EQ(stages.GetDescripcion(), QStringLiteral("Etapa %1").arg(row));
        EXPECT_EQ(stages.GetInterpretacionEcg(), QStringLiteral("Ritmo sinusal"));
        EXPECT_EQ(stages.GetPorcentPrint(), 6);
    }
    EXPECT_EQ(row, 4);

    TStudyData loaded = s;
    ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(s.m_nStudyId, loaded, &sampler));
    // Every file holds 700 frames after the resave, not the earlier 1000.
    EXPECT_EQ(loaded.m_FramesPerFile, (std::vector<int>{700, 700, 700, 700}));
}

TEST_P(StudyRecordsTest, MoreThanFiftyStagesAreWrittenAndReadBack)
{
    UseDataDir();
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    CEstudios writer(&db_);
    TStudyData s = NewStudy(patient);
    writer.SetNewStudy(TRUE);
    ASSERT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
    constexpr int kStages = 60;
    constexpr int kFrames = 50;
    FakeSamplerBlocks sampler(kStages * kFrames);
    for (int i = 0; i < kStages; ++i) {
        TStageData d = Stage(s.m_nStudyId, i, i * kFrames, (i + 1) * kFrames);
        // The result is not checked here; the read-back that follows shows whether all 60 stages
        // were written.
        writer.SaveStageRow(d, 0, 70000 + i, 0, &sampler);
    }
    TStudyData loaded;
    // The read starts from a default record with save format 0, not from the study that was
    // written.
    loaded.m_nSaveFormat = 0;
    ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(s.m_nStudyId, loaded, &sampler));
    ASSERT_EQ(loaded.m_FramesPerFile.size(), std::size_t(kStages));
    // There is one start per stage plus the end of the last one, so entry 60 is 60 * 50 = 3000.
    ASSERT_EQ(loaded.m_FirstFrames.size(), std::size_t(kStages + 1));
    EXPECT_EQ(loaded.m_FirstFrames[59], 59 * kFrames);
    EXPECT_EQ(loaded.m_FirstFrames[60], 60 * kFrames);
    // The base file number is the first stage's file, 70000.
    EXPECT_EQ(loaded.m_nBaseFileNumber, 70000);
    // The signal block spans all 3000 frames, that is 3000 * kFrameBytes.
    EXPECT_EQ(loaded.m_nSignalBlockSize, kStages * kFrames * kFrameBytes);
    ASSERT_EQ(sampler.loaded.size(), sampler.store.size());
    // Samples are compared at three positions, one of them far into the loaded data.
    for (std::size_t w : {std::size_t(0), std::size_t(1), std::size_t(59 * kFrames * 16 + 14)})
        EXPECT_EQ(sampler.loaded[w], sampler.store[w]) << w;
}

TEST_P(StudyRecordsTest, PrintConfigurationOfTheLastStudyOfAProtocol)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    CEstudios writer(&db_);
    // Three studies with the same protocol but different print configurations, inserted in order.
    for (const char* config : {"First", "Second", "Third"}) {
        TStudyData s = NewStudy(patient);
        s.m_strPrintConfig = QString::fromLatin1(config);
        writer.SetNewStudy(TRUE);
        writer.InsertOrUpdateStudyRow(s, -1);
    }
    CDB_GetConfigByProtocol config(&db_);
    // The configuration of the last study of the protocol is returned. The lookup is
    // case-sensitive, so "bruce" and an unknown protocol both return "NoUsed".
    EXPECT_EQ(config.GetPrintConfig(QStringLiteral("Bruce")), QStringLiteral("Third"));
    EXPECT_EQ(config.GetPrintConfig(QStringLiteral("bruce")), QStringLiteral("NoUsed"));
    EXPECT_EQ(config.GetPrintConfig(QStringLiteral("Naughton")), QStringLiteral("NoUsed"));

    CDB_StudiesData2 list(&db_);
    list.GetStudiesData2();
    EXPECT_EQ(list.GetRecordCount(), 3);
    EXPECT_EQ(list.m_ProtocolName, QStringLiteral("Bruce"));
}

TEST_P(StudyRecordsTest, LargestKeysAreZeroOnAnEmptyDatabase)
{
    CDB_GetLastStageID keys(&db_);
    EXPECT_EQ(keys.GetLastStudyID(), 0);
    EXPECT_EQ(keys.GetLastStageID(), 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(StudyRecordsTest, DeletingAStudyRemovesItsRowsAndWhatItKeepsBesideThemAlsoWithoutSignalRows)
{
    UseDataDir();
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    CEstudios writer(&db_);
    std::vector<int> ids;
    FakeSamplerBlocks sampler(100);
    // Two studies, each with one stage in files 10 and 11 respectively.
    for (int i = 0; i < 2; ++i) {
        TStudyData s = NewStudy(patient);
        writer.SetNewStudy(TRUE);
        writer.InsertOrUpdateStudyRow(s, -1);
        TStageData d = Stage(s.m_nStudyId, 0, 0, 100);
        writer.SaveStageRow(d, 0, 10 + i, 0, &sampler);
        ids.push_back(s.m_nStudyId);
    }
    // The second study has no signal rows left, so its deletion is checked without any.
    Sql(QStringLiteral("DELETE FROM SenalEtapa WHERE EstudioID = ?"), {ids[1]});
    // What the first study keeps beside its rows goes with them.
    zave::testing::StoreSideKind(db_, ids[0], StudySideKind::Findings, {{QString(), QByteArray("[Laudo]")}});
    ASSERT_EQ(Count(QStringLiteral("StudySideData")), 1);
    for (int id : ids) {
        // Signal files are deleted before the study; DeleteStudy reports one deleted study row.
        CDB_DataEstudios(&db_).DeleteSignalFiles(id);
        EXPECT_EQ(CDB_Estudios(&db_).DeleteStudy(id), 1);
    }
    EXPECT_EQ(Count(QStringLiteral("StudySideData")), 0);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    // The first study's signal file, number 10, is gone from the data folder.
    EXPECT_FALSE(std::filesystem::exists(dir_->path() / "signal" / "00000010"));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(StudyRecordsTest, StudySaveIsOneTransactionAndLeavesNothingWhenItFails)
{
    UseDataDir();
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    FakeSamplerBlocks sampler(200);
    // One whole save runs inside a single transaction; when commit is false, the Transaction's
    // destructor ends it without committing.
    auto save = [&](bool commit) {
        CZaveDatabase::Transaction transaction(db_);
        CEstudios writer(&db_);
        TStudyData s = NewStudy(patient);
        writer.SetNewStudy(TRUE);
        EXPECT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
        for (int i = 0; i < 2; ++i) {
            TStageData d = Stage(s.m_nStudyId, i, i * 100, (i + 1) * 100);
            // The database refuses the second stage's over-long name; the save goes on.
            if (i == 1)
                d.m_strStageName = QString(51, u'n');
            // The refused second stage does not stop the save, and its result is not checked.
            writer.SaveStageRow(d, 0, 20 + i, 0, &sampler);
        }
        if (commit)
            transaction.Commit();
    };

    save(false);  // ends without its commit, as when an exception leaves the save
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    // A rolled-back save leaves no pending file behind.
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));

    save(true);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    // Only the first stage reaches the database; the refused one is kept in the pending file
    // instead.
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 1);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 1);
    // The refused stage waits with its file's row: insert, marker, file row, marker.
    const std::vector<std::string> pending = db_.PendingFile().ReadAll();
    // The file holds four lines: the stage insert, its start marker, its signal-file row and its
    // end marker.
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[1], kNoEtapaStart);
    EXPECT_EQ(pending[3], kNoEtapaEnd);
    EXPECT_EQ(DecodePendingRecord(pending[0])->statement, QStringLiteral("InsertStageRow"));
    EXPECT_EQ(DecodePendingRecord(pending[2])->statement, QStringLiteral("RecordCheckedSignalFile"));
}

TEST_P(StudyRecordsTest, CommitThatCannotWriteThePendingFileKeepsNothing)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    // The pending-file path is made a folder, so it cannot be written as a file.
    db_.SetPendingFilePath(dir_->path() / "no-such-folder-file" / "sql_pend.dat");
    std::filesystem::create_directories(dir_->path() / "no-such-folder-file");
    std::filesystem::create_directories(dir_->path() / "no-such-folder-file" / "sql_pend.dat");  // a folder
    CZaveDatabase::Transaction transaction(db_);
    CEstudios writer(&db_);
    TStudyData s = NewStudy(patient);
    writer.SetNewStudy(TRUE);
    writer.InsertOrUpdateStudyRow(s, -1);
    // A stage with zero frames and a 51-character name is refused and has to go to the pending
    // file; no sampler is passed.
    TStageData d = Stage(s.m_nStudyId, 0, 0, 0);
    d.m_strStageName = QString(51, u'n');
    writer.SaveStageRow(d, 0, 1, 0, nullptr);
    // The commit fails when it writes the pending file, and nothing of the study stays in the
    // database.
    EXPECT_THROW(transaction.Commit(), std::system_error);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
}

// Each TEST_P above runs once per engine, with test names labelled by EngineLabel.
INSTANTIATE_TEST_SUITE_P(Engines, StudyRecordsTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

TEST(StudyRecords, WeightAndHeightTextsBecomeNumbers)
{
    const struct {
        const char* text;
        double number;
    } cases[] = {{"72.5", 72.5}, {"", 0}, {"abc", 0}, {" 80kg", 80}, {"-3", -3}, {"1e2", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(TextToNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

}  // namespace
