#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

#include <zave/core/helpers.h>
#include <zave/paths.h>

#include <sys/stat.h>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;

namespace {

TEST(PendingRecords, LengthPrefixesOfOneThreeAndSevenBytes)
{
    const struct {
        std::size_t length;
        std::string prefix;
    } cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, std::string("\xFF\x2C\x01", 3)},
        {65533, std::string("\xFF\xFD\xFF", 3)},
        {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const auto& c : cases) {
        std::string bytes;
        bytes += zave::core::EncodePendingRecords({std::string(c.length, 'a')});
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
        bool complete = false;
        const auto records = ReadStringRecords(bytes + bytes, &complete);
        EXPECT_TRUE(complete);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].size(), c.length);
    }
    // A cut record ends the reading; the records before it stay.
    std::string bytes;
    bytes += zave::core::EncodePendingRecords({"##NO_STUDY_END"});
    bytes += zave::core::EncodePendingRecords({std::string(300, 'b')});
    bytes.resize(bytes.size() - 1);
    bool complete = true;
    EXPECT_EQ(ReadStringRecords(bytes, &complete), std::vector<std::string>{"##NO_STUDY_END"});
    EXPECT_FALSE(complete);
    EXPECT_TRUE(ReadStringRecords(std::string("\xFF\xFE\xFF\x01", 4), &complete).empty());  // wide text
    EXPECT_FALSE(complete);
}

TEST(PendingRecords, EntryCarriesItsValuesAsAsciiTextAndComesBackTheSame)
{
    const PendingRecord entry = PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue::StudyKey(), PendingValue{QStringLiteral("O'Neill ñ €"), {}}, PendingValue::StageKey()});
    const std::string text = EncodePendingRecord(entry);
    for (char c : text)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    const auto back = DecodePendingRecord(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->statement, QStringLiteral("RecordSignalFile"));
    EXPECT_EQ(back->entryId, entry.entryId);
    ASSERT_EQ(back->values.size(), 3u);
    EXPECT_EQ(back->values[0].placeholder, PendingValue::Placeholder::StudyKey);
    EXPECT_EQ(back->values[1].value.toString(), QStringLiteral("O'Neill ñ €"));
    EXPECT_EQ(back->values[2].placeholder, PendingValue::Placeholder::StageKey);
    EXPECT_EQ(DecodePendingRecord("##NO_ETAPA_START")->marker, PendingMarker::StageStart);
}

TEST(PendingRecords, OnlyCatalogueEntriesThatMayWaitAreAccepted)
{
    const char* refused[] = {
        "insert into estudios (operador) values ('x')",
        "DELETE FROM Estudios",
        "##no_study_start",
        R"({"id":"a","statement":"DeleteStudy","values":[1]})",
        R"({"id":"a","statement":"NoSuchStatement","values":[]})",
        R"({"id":"a","statement":"RecordSignalFile","values":[1,"x"]})",
        R"({"id":"a","statement":"RecordSignalFile","values":["1","x",2]})",
        R"({"id":"a","statement":"RecordSignalFile","values":[1.5,"x",2]})",
        R"({"id":"a","statement":"RecordSignalFile","values":[1,{"key":"study"},2]})",
        R"({"id":"a","statement":"RecordSignalFile","values":[1,"x",{"key":"drop"}]})",
        R"({"id":"a; DROP","statement":"RecordSignalFile","values":[1,"x",2]})",
        R"({"statement":"RecordSignalFile","values":[1,"x",2]})",
    };
    for (const char* text : refused) {
        QString reason;
        EXPECT_FALSE(DecodePendingRecord(text, &reason).has_value()) << text;
        EXPECT_FALSE(reason.isEmpty()) << text;
    }
    EXPECT_TRUE(DecodePendingRecord(R"({"id":"a","statement":"recordsignalfile","values":[1,"x",null]})"));
}

TEST(PendingFile, LiesUnderTheDataRootAndOnlyItsOwnerReadsIt)
{
    CPendingSqlFile file;
    EXPECT_EQ(file.Path(), zave::paths::DataRoot() / "sql_pend.dat");
    file.Append(PendingRecord::Marker(PendingMarker::StudyEnd));
    file.Append(PendingRecord::Marker(PendingMarker::StageEnd));
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another program start sees the records in their order.
    EXPECT_EQ(CPendingSqlFile().ReadAll(), (std::vector<std::string>{kNoStudyEnd, kNoEtapaEnd}));
    file.Rewrite({});
    EXPECT_FALSE(std::filesystem::exists(file.Path()));
}

class PendingSqlTest : public DatabaseTest {
protected:
    void Replay(ReplayOutcome expected)
    {
        const ReplayOutcome got = ReplayPendingSql(db_);
        EXPECT_EQ(got.executed, expected.executed);
        EXPECT_EQ(got.kept, expected.kept);
        EXPECT_EQ(got.rejected, expected.rejected);
    }
    PendingRecord StudyInsert(const QString& operatorName)
    {
        QVariantList values = {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 0, operatorName, QStringLiteral("O'Neill"),
                               0, 0, 70.0, 170.0, QString(), QString(), QString(), QStringLiteral("Bruce"),
                               QString(), QString(), 1, QString(), 0, 0, QString()};
        return PendingRecord::Entry(QStringLiteral("InsertStudyRow"), values);
    }
    PendingRecord StageInsert(int heartRate)
    {
        std::vector<PendingValue> values = {PendingValue::StudyKey()};
        for (const QVariant& v : QVariantList{heartRate, 120, 80, 1000, 1, 30, QString(), 0, QStringLiteral("1 km/h"),
                                              QStringLiteral("Etapa"), QString(), 6, QString(), 1000, 0, 0})
            values.push_back({v, {}});
        return PendingRecord::Entry(QStringLiteral("InsertStageRow"), values);
    }
    PendingRecord SignalRow(const QString& name)
    {
        return PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                                    {PendingValue::StudyKey(), PendingValue{name, {}}, PendingValue::StageKey()});
    }
    void Append(const std::vector<PendingRecord>& records)
    {
        for (const PendingRecord& r : records)
            db_.PendingFile().Append(r);
    }
    static PendingRecord M(PendingMarker m) { return PendingRecord::Marker(m); }
};

TEST_P(PendingSqlTest, StudyRefusedAtSaveIsWrittenWholeAtTheNextStart)
{
    UseDataDir();
    const int patient = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("1"));
    FakeSamplerBlocks sampler(2000);
    db_.Close();  // the database refuses everything of this save

    CEstudios writer(&db_);
    TStudyData s;
    s.m_nStudyId = -1;
    s.m_nPatientId = patient;
    s.m_strReferring = QStringLiteral("Dr. D'Arcy");
    s.m_Date = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    writer.SetNewStudy(TRUE);
    ASSERT_FALSE(writer.InsertOrUpdateStudyRow(s, -1));
    for (int i = 0; i < 2; ++i) {
        TStageData d;
        d.m_nStudyId = s.m_nStudyId;
        d.m_nHeartRate = 100 + i;
        d.m_nFirstFrame = i * 1000;
        d.m_nEndFrame = (i + 1) * 1000;
        writer.SaveStageRow(d, 1, 1 + i, 0, &sampler);
    }
    AppendPendingSql(db_, M(PendingMarker::StudyEnd));

    std::vector<std::string> records = db_.PendingFile().ReadAll();
    std::vector<std::string> shape;
    for (const std::string& r : records)
        shape.push_back(r.rfind("##", 0) == 0 ? r : DecodePendingRecord(r)->statement.toStdString());
    EXPECT_EQ(shape, (std::vector<std::string>{"InsertStudyRow", kNoStudyStart, "InsertStageRow", kNoEtapaStart,
                                               "RecordCheckedSignalFile", kNoEtapaEnd, "InsertStageRow", kNoEtapaStart,
                                               "RecordCheckedSignalFile", kNoEtapaEnd, kNoStudyEnd}));

    // The next start: the file survived, the database is back.
    ASSERT_TRUE(db_.Open(settings_));
    Replay({5, 0, 0});
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
    QSqlQuery study = Sql(QStringLiteral("SELECT ID, solicitante FROM Estudios"));
    ASSERT_TRUE(study.next());
    const int studyId = study.value(0).toInt();
    EXPECT_EQ(study.value(1).toString(), QStringLiteral("Dr. D'Arcy"));
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {studyId}), 2);
    QSqlQuery files = Sql(QStringLiteral("SELECT S.DataPath, E.pulsaciones FROM SenalEtapa S "
                                         "JOIN Etapa_Estudio E ON S.EtapaID = E.ID WHERE S.EstudioID = ? ORDER BY S.ID"),
                          {studyId});
    ASSERT_TRUE(files.next());
    EXPECT_EQ(files.value(0).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(files.value(1).toInt(), 100);
    ASSERT_TRUE(files.next());
    EXPECT_EQ(files.value(0).toString(), QStringLiteral("00000002"));
    EXPECT_EQ(files.value(1).toInt(), 101);

    TStudyData loaded;
    FakeSamplerBlocks reader;
    EXPECT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(studyId, loaded, &reader));
    EXPECT_EQ(loaded.m_FirstFrames, (std::vector<int>{0, 1000, 2000}));
}

TEST_P(PendingSqlTest, RefusedEntryStaysAndTheEntriesAfterItStillRunOnce)
{
    Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('Taken')"));
    Sql(QStringLiteral("CREATE UNIQUE INDEX one_operator ON Estudios (operador)"));
    Append({StudyInsert(QStringLiteral("First")),
            StudyInsert(QStringLiteral("Taken")), M(PendingMarker::StudyStart),
            StageInsert(111), M(PendingMarker::StageStart), SignalRow(QStringLiteral("00000007")),
            M(PendingMarker::StageEnd), M(PendingMarker::StudyEnd),
            StudyInsert(QStringLiteral("Last"))});
    Replay({2, 3, 0});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(db_.PendingFile().ReadAll().size(), 7u);
    // The user hears of the refused entry once.
    EXPECT_EQ(messages_.messages.size(), 1u);

    // Still refused at the next start: nothing runs twice, and it is not told again.
    const ReplayOutcome again = ReplayPendingSql(db_);
    EXPECT_EQ(again.kept, 3);
    EXPECT_EQ(again.refusedAgain, 1);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    EXPECT_EQ(messages_.messages.size(), 1u);

    // Once the database takes it, the study and what waited for its key are written.
    Sql(QStringLiteral("DROP INDEX one_operator"));
    Replay({3, 0, 0});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 4);
    QSqlQuery q = Sql(QStringLiteral("SELECT E.operador, S.pulsaciones, F.DataPath FROM Estudios E "
                                     "JOIN Etapa_Estudio S ON S.estudio_id = E.ID "
                                     "JOIN SenalEtapa F ON F.EstudioID = E.ID AND F.EtapaID = S.ID"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Taken"));
    EXPECT_EQ(q.value(1).toInt(), 111);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("00000007"));
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
}

TEST_P(PendingSqlTest, RowsOfAStudyThatNeverHadARowAreDroppedAndTold)
{
    // What an older program queued under the study id -1 of a study whose row was refused.
    std::vector<PendingValue> stage = StageInsert(120).values;
    stage.front() = PendingValue{-1, {}};
    Append({PendingRecord::Entry(QStringLiteral("InsertStageRow"), stage), M(PendingMarker::StageStart),
            PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                                 {PendingValue{-1, {}}, PendingValue{QStringLiteral("00000009"), {}},
                                  PendingValue::StageKey()}),
            M(PendingMarker::StageEnd), StudyInsert(QStringLiteral("Kept"))});
    Replay({1, 0, 2});
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(messages_.messages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
}

TEST_P(PendingSqlTest, StageRefusedInsideAWrittenStudyKeepsTheStudyKey)
{
    Sql(QStringLiteral("INSERT INTO Etapa_Estudio (pulsaciones) VALUES (111)"));
    Sql(QStringLiteral("CREATE UNIQUE INDEX one_rate ON Etapa_Estudio (pulsaciones)"));
    Append({StudyInsert(QStringLiteral("A")), M(PendingMarker::StudyStart), StageInsert(111),
            M(PendingMarker::StageStart), SignalRow(QStringLiteral("00000003")), M(PendingMarker::StageEnd),
            StageInsert(112), M(PendingMarker::StudyEnd)});
    Replay({2, 2, 0});
    QSqlQuery study = Sql(QStringLiteral("SELECT ID FROM Estudios"));
    ASSERT_TRUE(study.next());
    const int studyId = study.value(0).toInt();
    study.finish();
    // What waits carries the study key itself now: the study block is not in the file again.
    const std::vector<std::string> kept = db_.PendingFile().ReadAll();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(DecodePendingRecord(kept[0])->values[0].value.toInt(), studyId);
    EXPECT_EQ(kept[1], kNoEtapaStart);
    EXPECT_EQ(kept[3], kNoEtapaEnd);

    Sql(QStringLiteral("DROP INDEX one_rate"));
    Replay({2, 0, 0});
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {studyId}), 2);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ? AND EtapaID > 0"), {studyId}), 1);
}

TEST_P(PendingSqlTest, NoSqlFromTheFileIsEverRun)
{
    Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('Keep')"));
    std::string bytes;
    bytes += zave::core::EncodePendingRecords({"DELETE FROM Estudios"});
    bytes += zave::core::EncodePendingRecords({R"({"id":"x1","statement":"DeleteStudy","values":[1]})"});
    bytes += zave::core::EncodePendingRecords({EncodePendingRecord(StudyInsert(QStringLiteral("New")))});
    zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
    Replay({1, 0, 2});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 2);
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
    EXPECT_EQ(messages_.messages.size(), 2u);
}

TEST_P(PendingSqlTest, EntryThatRanBeforeIsNotRunAgainAndStillGivesItsKey)
{
    // As when the program stopped after running the study insert but before rewriting the file:
    // the row and the journal's line were committed together.
    const PendingRecord study = StudyInsert(QStringLiteral("Once"));
    QSqlQuery inserted = Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('Once') RETURNING ID"));
    ASSERT_TRUE(inserted.next());
    const int key = inserted.value(0).toInt();
    inserted.finish();
    Sql(QStringLiteral("INSERT INTO PendingReplayed (entry_id, new_key) VALUES (?, ?)"), {study.entryId, key});
    Append({study, M(PendingMarker::StudyStart), StageInsert(120), M(PendingMarker::StudyEnd)});
    Replay({1, 0, 0});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {key}), 1);
    EXPECT_EQ(Count(QStringLiteral("PendingReplayed")), 0);
}

TEST_P(PendingSqlTest, PlaceholdersOutsideTheirBlocks)
{
    Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('x')"));
    QSqlQuery id = Sql(QStringLiteral("SELECT MAX(ID) FROM Estudios"));
    ASSERT_TRUE(id.next());
    // A stage key outside its block means "no stage row"; a study key has no such meaning.
    Append({PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                                 {PendingValue{id.value(0), {}}, PendingValue{QStringLiteral("00000001"), {}},
                                  PendingValue::StageKey()}),
            StageInsert(90)});
    Replay({1, 0, 1});
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EtapaID = -1")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
}

TEST_P(PendingSqlTest, EntriesFromTheSharedAppendHelperRunAndItsRawStatementsDoNot)
{
    // The dialogs append through the program's shared helper: the same file, the same records.
    db_.SetPendingFilePath(zave::core::PendingSqlFilePath());
    AppendPendingSql(EncodePendingRecord(StudyInsert(QStringLiteral("Shared"))));
    AppendPendingSql("insert into estudios (operador) values ('raw')");
    Replay({1, 0, 1});
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = 'Shared'")), 1);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = 'raw'")), 0);
}

TEST_P(PendingSqlTest, NoFileMeansNothingToDo)
{
    Replay({0, 0, 0});
    EXPECT_TRUE(messages_.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PendingSqlTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
