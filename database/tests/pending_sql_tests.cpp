/*
 * Tests the pending-SQL file at three levels: the framing that stores each text behind a 1-, 3- or
 * 7-byte length prefix, the encoding that turns a catalogue statement and its values into checked
 * ASCII JSON, and the replay that runs those entries against the database at a later start. The
 * PendingRecords tests work on byte strings in memory. They damage chosen bytes and expect the
 * reader to drop only the records those bytes touch and to report one damaged stretch. The
 * PendingSqlTest fixture queues records through the database's pending file, or writes raw bytes
 * to it, then calls ReplayPendingSql. It checks the executed, kept, rejected and damaged counters,
 * the rows stored, the messages shown, and whether the file and a damaged copy remain. Markers
 * between entries open and close study and stage blocks, and entries inside a block take the key
 * of the block's opening insert through the StudyKey and StageKey placeholders.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

#include <zave/core/helpers.h>
#include <zave/paths.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;

namespace {

// The prefix width follows the text length. Below 255 one byte holds it. From 255 a 0xFF byte
// comes first, then two little-endian bytes: 300 = 0x012C gives FF 2C 01. At 65534 the bytes FF FF
// FF come first, then four little-endian bytes. The writer never uses the three-byte form for
// 65534 or more; 65533 = FF FD FF is the largest three-byte length.
TEST(PendingRecords, LengthPrefixesOfOneThreeAndSevenBytes)
{
    // Each case pairs a text of that many 'a' characters with the exact prefix bytes the writer
    // must put in front of it.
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
        // A one-text list encodes as its prefix plus the text and nothing else, which the size
        // check two lines down pins.
        bytes += zave::core::EncodePendingRecords({std::string(c.length, 'a')});
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
        if (c.length == 0)
            continue;  // read back below
        bool complete = false;
        // Two copies back to back check that the reader finds the second record's start from the
        // first one's declared length; records[1] is that second copy.
        const auto records = ReadStringRecords(bytes + bytes, &complete);
        EXPECT_TRUE(complete);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].size(), c.length);
    }
    // A cut record ends the reading; the records before it stay.
    std::string bytes;
    bytes += zave::core::EncodePendingRecords({"##NO_STUDY_END"});
    bytes += zave::core::EncodePendingRecords({std::string(300, 'b')});
    // Dropping the last byte leaves the 300-byte record one byte short of its declared length, so
    // it counts as cut.
    bytes.resize(bytes.size() - 1);
    bool complete = true;
    EXPECT_EQ(ReadStringRecords(bytes, &complete), std::vector<std::string>{"##NO_STUDY_END"});
    EXPECT_FALSE(complete);
    // The prefix here declares 0xFFFE bytes but only one follows, so nothing can be read and the
    // reading is marked incomplete.
    EXPECT_TRUE(ReadStringRecords(std::string("\xFF\xFE\xFF\x01", 4), &complete).empty());  // wide text
    EXPECT_FALSE(complete);
    // No program writes an empty text: zero bytes are damage.
    EXPECT_EQ(ReadStringRecords(std::string("\x00\x00\x0E##NO_STUDY_END", 17), &complete),
              std::vector<std::string>{"##NO_STUDY_END"});
    EXPECT_FALSE(complete);
}

// Entries with texts of 20 to 560 characters, so that both the 1-byte and the 3-byte length
// prefixes are met, and markers between them.
std::vector<std::string> TenRecords()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) {
        // Records 4 and 7 are stage markers, so damage to a marker can be tried and the entries
        // sit on both sides of a stage block.
        if (i == 4 || i == 7) {
            texts.push_back(i == 4 ? kNoEtapaStart : kNoEtapaEnd);
            continue;
        }
        // Entry i holds 20 + 60 * i copies of digit i. Record 2 holds 140 characters and keeps a
        // one-byte prefix. Record 3 holds 200, which with its JSON frame passes 254 and needs the
        // three-byte prefix. The asserts in the next test depend on both widths.
        texts.push_back(EncodePendingRecord(PendingRecord::Entry(
            QStringLiteral("RecordSignalFile"),
            {PendingValue{i + 1, {}}, PendingValue{QString(20 + 60 * i, QChar(u'0' + i)), {}}, PendingValue{-1, {}}})));
    }
    return texts;
}

// Gives the start of each record in the concatenated encoding of the whole list by adding up each
// text's own encoded size; a 14-byte marker, for example, moves the offset by 15. This holds only
// if encoding a list lays out the same bytes as encoding its items one by one, which the asserts
// on whole[at[i]] check.
std::vector<std::size_t> Offsets(const std::vector<std::string>& texts)
{
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    for (const std::string& text : texts) {
        offsets.push_back(at);
        at += zave::core::EncodePendingRecords({text}).size();
    }
    return offsets;
}

TEST(PendingRecords, ADamagedRecordCostsNoRecordAfterIt)
{
    const std::vector<std::string> texts = TenRecords();
    const std::string whole = zave::core::EncodePendingRecords(texts);
    const std::vector<std::size_t> at = Offsets(texts);
    // These asserts pin the prefix widths the cases rely on. Byte at[3] + 2 is the high byte of a
    // three-byte length, while at[2] is the whole length by itself.
    ASSERT_EQ(static_cast<unsigned char>(whole[at[3]]), 0xFF);  // a 3-byte prefix
    ASSERT_LT(static_cast<unsigned char>(whole[at[2]]), 0xFF);  // a 1-byte prefix
    // The expected reading: all ten texts in their order, minus the listed indexes.
    auto without = [&](std::initializer_list<std::size_t> lost) {
        std::vector<std::string> left;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (std::find(lost.begin(), lost.end(), i) == lost.end())
                left.push_back(texts[i]);
        return left;
    };
    // Each case damages one spot and names the records lost. XOR 0x08 or 0x10 moves record 2's
    // one-byte length by 8 or 16. XOR 0x01 on record 3's high length byte moves the length by 256,
    // and writing 0x03 there makes it at least 768, past the records after it. 0x7F in record 5's
    // high byte asks for over 32000 bytes, beyond the file end. The zero run starts 9 bytes into
    // record 3 and ends 2 bytes into record 6, so records 3 to 6 go.
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        std::vector<std::string> read;
    } cases[] = {
        {"a shorter 1-byte length", [&](std::string& b) { b[at[2]] = char(b[at[2]] ^ 0x08); }, without({2})},
        {"a longer 1-byte length", [&](std::string& b) { b[at[2]] = char(b[at[2]] ^ 0x10); }, without({2})},
        {"a 3-byte length cut short", [&](std::string& b) { b[at[3] + 2] = char(b[at[3] + 2] ^ 0x01); }, without({3})},
        {"a 3-byte length past the next records", [&](std::string& b) { b[at[3] + 2] = char(0x03); }, without({3})},
        {"a length past the end of the file", [&](std::string& b) { b[at[5] + 2] = char(0x7F); }, without({5})},
        {"a record zeroed", [&](std::string& b) { std::fill(b.begin() + at[3], b.begin() + at[4], '\0'); },
         without({3})},
        {"a run of zeros over four records",
         [&](std::string& b) { std::fill(b.begin() + at[3] + 9, b.begin() + at[6] + 2, '\0'); }, without({3, 4, 5, 6})},
        {"a marker damaged", [&](std::string& b) { b[at[7] + 3] = 'X'; }, without({7})},
        {"a byte of an entry's frame damaged", [&](std::string& b) { b[at[8] + 4] = char(b[at[8] + 4] ^ 0x20); },
         without({8})},
        {"the last record cut", [&](std::string& b) { b.resize(b.size() - 1); }, without({9})},
    };
    // In every case the entry-aware reader must return exactly the untouched records and one
    // damaged stretch, even when four records go together. The plain framing reader must find the
    // same number of records and report the reading incomplete.
    for (const auto& c : cases) {
        std::string bytes = whole;
        c.damage(bytes);
        const PendingReading reading = ReadPendingRecords(bytes);
        EXPECT_EQ(reading.records, c.read) << c.what;
        EXPECT_EQ(reading.damaged.size(), 1u) << c.what;
        bool complete = true;
        EXPECT_EQ(ReadStringRecords(bytes, &complete).size(), c.read.size()) << c.what;
        EXPECT_FALSE(complete) << c.what;
    }
    // What the writer writes reads back whole, texts of another program included.
    std::vector<std::string> mixed = texts;
    // Raw SQL texts, one holding the UTF-8 bytes of é, are framed like any text and read back as
    // records with no damage reported. Refusing them is left to decoding and replay.
    mixed.insert(mixed.begin() + 2, {"DELETE FROM Estudios", "insert into Estudios values ('\xc3\xa9')"});
    const PendingReading reading = ReadPendingRecords(zave::core::EncodePendingRecords(mixed));
    EXPECT_EQ(reading.records, mixed);
    EXPECT_TRUE(reading.damaged.empty());
}

TEST(PendingRecords, NoRecordIsTakenFromInsideADamagedOne)
{
    // An entry whose text holds a whole entry and a marker as the file would hold them: its
    // JSON escapes both, so with its length damaged nothing inside it passes for a record.
    const std::string inner = zave::core::EncodePendingRecords(
        {EncodePendingRecord(PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                                                  {PendingValue{7, {}}, PendingValue{QStringLiteral("00000007"), {}},
                                                   PendingValue{-1, {}}})),
         kNoStudyStart});
    const std::string holder = EncodePendingRecord(PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue{1, {}}, PendingValue{QString::fromLatin1(inner.data(), qsizetype(inner.size())), {}},
         PendingValue{-1, {}}}));
    const std::string last = EncodePendingRecord(
        PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                             {PendingValue{2, {}}, PendingValue{QStringLiteral("00000002"), {}}, PendingValue{-1, {}}}));
    const std::string whole = zave::core::EncodePendingRecords({kNoEtapaEnd, holder, last});
    // The holder follows one marker, so its prefix starts at the encoded size of that marker.
    const std::size_t at = zave::core::EncodePendingRecords({kNoEtapaEnd}).size();
    // Each of the eight bits of the holder's first prefix byte is flipped in turn. Whatever length
    // that yields, the reading must resume at the record after the holder and never at the entry
    // or marker nested inside its text.
    for (int bit = 0; bit < 8; ++bit) {
        std::string bytes = whole;
        bytes[at] = char(bytes[at] ^ (1 << bit));
        const PendingReading reading = ReadPendingRecords(bytes);
        EXPECT_EQ(reading.records, (std::vector<std::string>{kNoEtapaEnd, last})) << bit;
    }
    // Left intact, the holder reads as one record, so the nested framing is only text inside it.
    EXPECT_EQ(ReadPendingRecords(whole).records, (std::vector<std::string>{kNoEtapaEnd, holder, last}));
}

// Every byte the writer writes is covered: a bit flipped or a zero byte anywhere in an entry
// (its length prefix included) or in a marker leaves that record unread and noticed, and the
// other records read as they were.
TEST(PendingRecords, AnyChangedByteOfARecordLeavesItUnread)
{
    // A short entry with a study placeholder and a long one past 300 characters with a non-ASCII
    // tail and a stage placeholder. Together they cover both prefix widths and both placeholder
    // kinds.
    PendingRecord shortEntry = PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue::StudyKey(), PendingValue{QStringLiteral("K237-12"), {}}, PendingValue{-1, {}}});
    shortEntry.entryId = QStringLiteral("e1");
    PendingRecord longEntry = PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue{12, {}}, PendingValue{QString(300, QChar(u'a')) + QStringLiteral("Asunci\u00f3n"), {}},
         PendingValue::StageKey()});
    longEntry.entryId = QStringLiteral("e2");
    const std::vector<std::string> texts = {EncodePendingRecord(shortEntry), kNoStudyStart,
                                            EncodePendingRecord(longEntry)};
    const std::string whole = zave::core::EncodePendingRecords(texts);
    const std::vector<std::size_t> at = Offsets(texts);
    ASSERT_EQ(static_cast<unsigned char>(whole[at[2]]), 0xFF);  // a 3-byte prefix
    // Every byte of the file is tried. hit is the record the byte belongs to: a byte before at[1]
    // lies in the short entry, one before at[2] in the marker. others is what must survive.
    for (std::size_t byte = 0; byte < whole.size(); ++byte) {
        const std::size_t hit = byte < at[1] ? 0 : byte < at[2] ? 1 : 2;
        std::vector<std::string> others = texts;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(hit));
        // Changes 0 to 7 flip one bit and change 8 writes a zero byte. Writing zero over a byte
        // that is already zero changes nothing, so that case is skipped.
        for (int change = 0; change <= 8; ++change) {
            std::string bytes = whole;
            bytes[byte] = change < 8 ? char(bytes[byte] ^ (1 << change)) : '\0';
            if (bytes == whole)
                continue;
            const PendingReading reading = ReadPendingRecords(bytes);
            // What is read is the other records, and at most texts the replay drops as another
            // program's (a damaged first byte), so the damage is always told.
            std::vector<std::string> entries;
            // Markers decode as well, so only texts that decode to nothing are filtered out here.
            for (const std::string& text : reading.records)
                if (DecodePendingRecord(text))
                    entries.push_back(text);
            EXPECT_EQ(entries, others) << "byte " << byte << " change " << change;
            EXPECT_TRUE(!reading.damaged.empty() || entries.size() < reading.records.size())
                << "byte " << byte << " change " << change;
        }
    }
}

TEST(PendingRecords, EntryCarriesItsValuesAsAsciiTextAndComesBackTheSame)
{
    const PendingRecord entry = PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue::StudyKey(), PendingValue{QStringLiteral("O'Neill ñ €\t\x01\x7f"), {}}, PendingValue::StageKey()});
    // The value mixes non-ASCII letters, a tab and control bytes, so all of them must come out
    // escaped in the text.
    const std::string text = EncodePendingRecord(entry);
    // Printable ASCII only: the reader takes a raw control character for damage.
    for (char c : text) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    }
    // Decoding gives back the statement, the entry id, the plain value and both placeholder kinds
    // in their positions.
    const auto back = DecodePendingRecord(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->statement, QStringLiteral("RecordSignalFile"));
    EXPECT_EQ(back->entryId, entry.entryId);
    ASSERT_EQ(back->values.size(), 3u);
    EXPECT_EQ(back->values[0].placeholder, PendingValue::Placeholder::StudyKey);
    EXPECT_EQ(back->values[1].value.toString(), QStringLiteral("O'Neill ñ €\t\x01\x7f"));
    EXPECT_EQ(back->values[2].placeholder, PendingValue::Placeholder::StageKey);
    // A marker decodes to a record that carries the marker kind in place of a statement.
    EXPECT_EQ(DecodePendingRecord("##NO_ETAPA_START")->marker, PendingMarker::StageStart);
}

TEST(PendingRecords, OnlyCatalogueEntriesThatMayWaitAreAccepted)
{
    // An entry with its check, and the same with a byte of its text changed as damage changes
    // one: a digit, a letter, a raw zero and a raw control character.
    const std::string checked = EncodePendingRecord(PendingRecord::Entry(
        QStringLiteral("RecordSignalFile"),
        {PendingValue{1, {}}, PendingValue{QStringLiteral("K237-12"), {}}, PendingValue{2, {}}}));
    // Checked entries start with a crc member; its value begins at byte 8, right after {"crc":".
    ASSERT_EQ(checked.rfind("{\"crc\":\"", 0), 0u);
    ASSERT_TRUE(DecodePendingRecord(checked));
    // value indexes the text K237-12 inside the JSON, so the changes below hit one of its
    // characters.
    const std::size_t value = checked.find("K237-12");
    auto changed = [&](std::size_t at, char to) {
        std::string damaged = checked;
        damaged[at] = to;
        return damaged;
    };
    // Each text must be refused with a reason. The list covers a check that no longer matches, a
    // non-hex check digit, an unknown member, and raw zero or raw non-ASCII bytes in unchecked
    // entries. It also covers an extra member, raw SQL, a marker in lower case, statements outside
    // the catalogue of entries that may wait, a wrong value count or type, a placeholder where
    // none may stand, an odd id and a missing id.
    const std::string refused[] = {
        changed(value + 3, '3'),
        changed(value, 'J'),
        changed(value + 1, '\0'),
        changed(value + 1, '\x1f'),
        changed(8, checked[8] == '0' ? '1' : '0'),  // the check itself
        changed(8, 'g'),
        changed(4, 'b'),  // "crb": a member no writer writes
        std::string(R"({"id":"a","statement":"RecordSignalFile","values":[1,"K23)") + '\0' +
            R"(7-12",2]})",  // older entries have no check, but no raw character either
        R"({"id":"a","statement":"RecordSignalFile","values":[1,"Asunci)" "\xc3\xb3" R"(n",2]})",
        R"({"id":"a","statement":"RecordSignalFile","values":[1,"x",2],"extra":1})",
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
    for (const std::string& text : refused) {
        QString reason;
        EXPECT_FALSE(DecodePendingRecord(text, &reason).has_value()) << text;
        EXPECT_FALSE(reason.isEmpty()) << text;
    }
    // An unchecked entry whose statement name differs only in case, and which holds a null value,
    // is still accepted. Lacking a check alone does not get an entry refused.
    EXPECT_TRUE(DecodePendingRecord(R"({"id":"a","statement":"recordsignalfile","values":[1,"x",null]})"));
}

TEST(PendingFile, LiesUnderTheDataRootAndOnlyItsOwnerReadsIt)
{
    // The file is created by the first Append, and only its owner may read and write it.
    CPendingSqlFile file;
    EXPECT_EQ(file.Path(), zave::paths::DataRoot() / "sql_pend.dat");
    file.Append(PendingRecord::Marker(PendingMarker::StudyEnd));
    file.Append(PendingRecord::Marker(PendingMarker::StageEnd));
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another program start sees the records in their order.
    EXPECT_EQ(CPendingSqlFile().ReadAll(), (std::vector<std::string>{kNoStudyEnd, kNoEtapaEnd}));
    // Rewriting with no records removes the file rather than leaving it empty.
    file.Rewrite({});
    EXPECT_FALSE(std::filesystem::exists(file.Path()));
}

// The helpers build catalogue entries whose values mirror the study, stage and signal-file
// inserts, and Append queues them through the database's own pending file.
class PendingSqlTest : public DatabaseTest {
protected:
    // Compares only the executed, kept and rejected counters; tests that need damaged or
    // refusedAgain read ReplayOutcome themselves.
    void Replay(ReplayOutcome expected)
    {
        const ReplayOutcome got = ReplayPendingSql(db_);
        EXPECT_EQ(got.executed, expected.executed);
        EXPECT_EQ(got.kept, expected.kept);
        EXPECT_EQ(got.rejected, expected.rejected);
    }
    // Nineteen values for InsertStudyRow. operatorName lands in the operador column, which later
    // tests query to tell studies apart.
    PendingRecord StudyInsert(const QString& operatorName)
    {
        QVariantList values = {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 0, operatorName, QStringLiteral("O'Neill"),
                               0, 0, 70.0, 170.0, QString(), QString(), QString(), QStringLiteral("Bruce"),
                               QString(), QString(), 1, QString(), 0, 0, QString()};
        return PendingRecord::Entry(QStringLiteral("InsertStudyRow"), values);
    }
    // The first value is the study placeholder, so the stage takes the key of the study block it
    // sits in. heartRate is stored as pulsaciones.
    PendingRecord StageInsert(int heartRate)
    {
        std::vector<PendingValue> values = {PendingValue::StudyKey()};
        for (const QVariant& v : QVariantList{heartRate, 120, 80, 1000, 1, 30, QString(), 0, QStringLiteral("1 km/h"),
                                              QStringLiteral("Etapa"), QString(), 6, QString(), 1000, 0, 0})
            values.push_back({v, {}});
        return PendingRecord::Entry(QStringLiteral("InsertStageRow"), values);
    }
    // Study placeholder, file name and stage placeholder, so inside a stage block the row takes
    // both keys.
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
    // With the connection closed the study insert fails, and the writer queues it and everything
    // saved after it.
    ASSERT_FALSE(writer.InsertOrUpdateStudyRow(s, -1));
    for (int i = 0; i < 2; ++i) {
        TStageData d;
        // The stage rows still carry the study id the failed insert left behind. The file shape
        // below shows them queued inside the study block, where replay gives them the study's new
        // key.
        d.m_nStudyId = s.m_nStudyId;
        d.m_nHeartRate = 100 + i;
        d.m_nFirstFrame = i * 1000;
        d.m_nEndFrame = (i + 1) * 1000;
        writer.SaveStageRow(d, 1, 1 + i, 0, &sampler);
    }
    // Closes the study block the writer opened.
    AppendPendingSql(db_, M(PendingMarker::StudyEnd));

    std::vector<std::string> records = db_.PendingFile().ReadAll();
    std::vector<std::string> shape;
    for (const std::string& r : records)
        shape.push_back(r.rfind("##", 0) == 0 ? r : DecodePendingRecord(r)->statement.toStdString());
    // Each stage appears as a stage insert followed by a stage block holding its checked
    // signal-file row, all inside one study block.
    EXPECT_EQ(shape, (std::vector<std::string>{"InsertStudyRow", kNoStudyStart, "InsertStageRow", kNoEtapaStart,
                                               "RecordCheckedSignalFile", kNoEtapaEnd, "InsertStageRow", kNoEtapaStart,
                                               "RecordCheckedSignalFile", kNoEtapaEnd, kNoStudyEnd}));

    // The next start: the file survived, the database is back.
    ASSERT_TRUE(db_.Open(settings_));
    // Five entries run: the study, two stages and two signal-file rows. Nothing is kept, so the
    // file is removed.
    Replay({5, 0, 0});
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
    QSqlQuery study = Sql(QStringLiteral("SELECT ID, solicitante FROM Estudios"));
    ASSERT_TRUE(study.next());
    const int studyId = study.value(0).toInt();
    EXPECT_EQ(study.value(1).toString(), QStringLiteral("Dr. D'Arcy"));
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {studyId}), 2);
    // Joining on the stage id shows each file row took its own stage's key: 00000001 pairs with
    // rate 100 of the first stage, 00000002 with 101.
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
    // A row already holding 'Taken' plus a unique index on operador makes only the second study
    // insert fail; First and Last go through.
    Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('Taken')"));
    Sql(QStringLiteral("CREATE UNIQUE INDEX one_operator ON Estudios (operador)"));
    Append({StudyInsert(QStringLiteral("First")),
            StudyInsert(QStringLiteral("Taken")), M(PendingMarker::StudyStart),
            StageInsert(111), M(PendingMarker::StageStart), SignalRow(QStringLiteral("00000007")),
            M(PendingMarker::StageEnd), M(PendingMarker::StudyEnd),
            StudyInsert(QStringLiteral("Last"))});
    // First and Last run. Kept counts the refused study and the two entries of its block, not the
    // markers. The seven records left are that study and its six-record block.
    Replay({2, 3, 0});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(db_.PendingFile().ReadAll().size(), 7u);
    // The user hears of the refused entry once.
    EXPECT_EQ(messages_.messages.size(), 1u);

    // Still refused at the next start: nothing runs twice, and it is not told again.
    const ReplayOutcome again = ReplayPendingSql(db_);
    // The second try keeps the same three and counts the study as refused again instead of raising
    // another message.
    EXPECT_EQ(again.kept, 3);
    EXPECT_EQ(again.refusedAgain, 1);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    EXPECT_EQ(messages_.messages.size(), 1u);

    // Once the database takes it, the study and what waited for its key are written.
    Sql(QStringLiteral("DROP INDEX one_operator"));
    // With the index gone the kept study runs, and its stage and signal row take its new key:
    // three executed, and the file is removed.
    Replay({3, 0, 0});
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 4);
    // Two rows now read Taken; the join reaches only the one with a stage and a file, the one the
    // replay wrote.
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
    // The study value is the literal -1 instead of a placeholder, so no key can ever be found for
    // it.
    stage.front() = PendingValue{-1, {}};
    Append({PendingRecord::Entry(QStringLiteral("InsertStageRow"), stage), M(PendingMarker::StageStart),
            PendingRecord::Entry(QStringLiteral("RecordSignalFile"),
                                 {PendingValue{-1, {}}, PendingValue{QStringLiteral("00000009"), {}},
                                  PendingValue::StageKey()}),
            M(PendingMarker::StageEnd), StudyInsert(QStringLiteral("Kept"))});
    // Only the later study runs. The stage and its signal row are rejected and store nothing, two
    // messages are shown, and the file goes because nothing is kept.
    Replay({1, 0, 2});
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(messages_.messages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
}

TEST_P(PendingSqlTest, StageRefusedInsideAWrittenStudyKeepsTheStudyKey)
{
    // An existing stage with rate 111 plus a unique index makes StageInsert(111) fail while
    // StageInsert(112) succeeds.
    Sql(QStringLiteral("INSERT INTO Etapa_Estudio (pulsaciones) VALUES (111)"));
    Sql(QStringLiteral("CREATE UNIQUE INDEX one_rate ON Etapa_Estudio (pulsaciones)"));
    Append({StudyInsert(QStringLiteral("A")), M(PendingMarker::StudyStart), StageInsert(111),
            M(PendingMarker::StageStart), SignalRow(QStringLiteral("00000003")), M(PendingMarker::StageEnd),
            StageInsert(112), M(PendingMarker::StudyEnd)});
    // Study A and stage 112 run; the stage with rate 111 and the signal row inside its block are
    // kept.
    Replay({2, 2, 0});
    QSqlQuery study = Sql(QStringLiteral("SELECT ID FROM Estudios"));
    ASSERT_TRUE(study.next());
    const int studyId = study.value(0).toInt();
    // finish releases the query before the connection is used again.
    study.finish();
    // What waits carries the study key itself now: the study block is not in the file again.
    const std::vector<std::string> kept = db_.PendingFile().ReadAll();
    // Four records remain: the stage insert with the literal key, its stage start, the signal row
    // and its stage end.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(DecodePendingRecord(kept[0])->values[0].value.toInt(), studyId);
    EXPECT_EQ(kept[1], kNoEtapaStart);
    EXPECT_EQ(kept[3], kNoEtapaEnd);

    Sql(QStringLiteral("DROP INDEX one_rate"));
    // The stage runs, then the signal row inside its block, which takes the new stage id, so
    // EtapaID is above zero.
    Replay({2, 0, 0});
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {studyId}), 2);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ? AND EtapaID > 0"), {studyId}), 1);
}

TEST_P(PendingSqlTest, NoSqlFromTheFileIsEverRun)
{
    Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('Keep')"));
    std::string bytes;
    // Three records: raw SQL, JSON shaped like an entry but naming a statement that may not wait,
    // and a real entry.
    bytes += zave::core::EncodePendingRecords({"DELETE FROM Estudios"});
    bytes += zave::core::EncodePendingRecords({R"({"id":"x1","statement":"DeleteStudy","values":[1]})"});
    bytes += zave::core::EncodePendingRecords({EncodePendingRecord(StudyInsert(QStringLiteral("New")))});
    // Written straight to the file so the raw texts land there as they are, with no encoding step.
    zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
    const ReplayOutcome got = ReplayPendingSql(db_);
    EXPECT_EQ(got.executed, 1);
    EXPECT_EQ(got.rejected, 1);  // the other program's statement
    EXPECT_EQ(got.damaged, 1);   // what looks like an entry but is none
    // Only the New study joins the one already there; the DELETE never ran.
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 2);
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
    // Told once, with the file as it was kept beside.
    ASSERT_EQ(messages_.messages.size(), 1u);
    // The one message names the path of the copy, and the copy holds the file byte for byte.
    EXPECT_TRUE(messages_.messages[0].contains(QString::fromStdString(got.damagedCopy.string())));
    std::ifstream copy(got.damagedCopy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes);
}

// One damaged record costs no entry after it, and the file as it was stays beside.
TEST_P(PendingSqlTest, EveryIntactEntryOfADamagedFileRunsOnce)
{
    // Ten independent study inserts, so losing one cannot affect another through keys.
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i)
        texts.push_back(EncodePendingRecord(StudyInsert(QStringLiteral("op%1").arg(i))));
    const std::string whole = zave::core::EncodePendingRecords(texts);
    const std::vector<std::size_t> at = Offsets(texts);
    // The byte of the third record's prefix that holds the low bits of its length.
    const std::size_t length = at[2] + (static_cast<unsigned char>(whole[at[2]]) == 0xFF ? 1 : 0);
    // XOR 0x04 moves record 2's length by 4. The zero run starts 40 bytes into record 2 and ends
    // one byte into record 4, so records 2 to 4 go.
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        std::vector<int> lost;
    } cases[] = {
        {"a flipped length", [&](std::string& b) { b[length] = char(b[length] ^ 0x04); }, {2}},
        {"a record zeroed", [&](std::string& b) { std::fill(b.begin() + at[2], b.begin() + at[3], '\0'); }, {2}},
        {"a run of zeros", [&](std::string& b) { std::fill(b.begin() + at[2] + 40, b.begin() + at[4] + 1, '\0'); },
         {2, 3, 4}},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty table and no messages, so the counts belong to that case
        // alone.
        Sql(QStringLiteral("DELETE FROM Estudios"));
        messages_.messages.clear();
        std::string bytes = whole;
        c.damage(bytes);
        zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
        const ReplayOutcome got = ReplayPendingSql(db_);
        EXPECT_EQ(got.executed, 10 - int(c.lost.size())) << c.what;
        EXPECT_EQ(got.damaged, 1) << c.what;
        for (int i = 0; i < 10; ++i) {
            const bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
            // Each operator name appears once if its entry survived and not at all if it was lost.
            EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = ?"), {QStringLiteral("op%1").arg(i)}),
                      lost ? 0 : 1)
                << c.what << " " << i;
        }
        // Even with damage the file is removed, leaving only the copy, whose bytes match what was
        // written.
        EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path())) << c.what;
        std::ifstream copy(got.damagedCopy, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes) << c.what;
        EXPECT_EQ(messages_.messages.size(), 1u) << c.what;
        // The next start finds nothing more to do.
        EXPECT_EQ(ReplayPendingSql(db_).executed, 0) << c.what;
    }
}

TEST_P(PendingSqlTest, NoKeyIsTakenAcrossADamagedStretch)
{
    // Two refused studies one after the other; the damage takes the end of the first and the
    // start of the second, so the second's stage has no study it can be known to belong to.
    std::vector<std::string> texts;
    for (const PendingRecord& r :
         {StudyInsert(QStringLiteral("A")), M(PendingMarker::StudyStart), StageInsert(100), M(PendingMarker::StudyEnd),
          StudyInsert(QStringLiteral("B")), M(PendingMarker::StudyStart), StageInsert(200), M(PendingMarker::StudyEnd),
          StudyInsert(QStringLiteral("C"))})
        texts.push_back(EncodePendingRecord(r));
    std::string bytes = zave::core::EncodePendingRecords(texts);
    const std::vector<std::size_t> at = Offsets(texts);
    // Records 3 to 5 are zeroed: A's study end, B's insert and B's study start. B's stage insert
    // stays intact at record 6, right after the stretch, still carrying a study placeholder.
    std::fill(bytes.begin() + at[3], bytes.begin() + at[6], '\0');
    zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
    const ReplayOutcome got = ReplayPendingSql(db_);
    EXPECT_EQ(got.executed, 3);  // A, its stage, C
    EXPECT_EQ(got.damaged, 1);
    QSqlQuery a = Sql(QStringLiteral("SELECT ID FROM Estudios WHERE operador = 'A'"));
    ASSERT_TRUE(a.next());
    const int studyA = a.value(0).toInt();
    a.finish();
    // Only stage 100 exists, under A. B's stage did not take A's key across the unreadable
    // stretch.
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ? AND pulsaciones = 100"), {studyA}), 1);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = 'C'")), 1);
}

// Files of patient entries damaged at random places, a bit flipped or bytes zeroed, mostly
// inside their texts: no row is stored that no entry held, every entry left whole runs once,
// and every damage is told, once, with the file as it was kept beside.
TEST_P(PendingSqlTest, NoDamagedEntryIsStoredAndEveryWholeOneRunsOnce)
{
    // A fixed seed makes each round's damage the same on every run, so a failure can be repeated.
    std::mt19937 random(20240517);
    // Uniform in 0 to n - 1; n must be above zero.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    constexpr int kEntries = 8;
    for (int round = 0; round < 40; ++round) {
        std::vector<QStringList> held;
        std::vector<std::string> texts;
        for (int i = 0; i < kEntries; ++i) {
            // Twelve texts per patient that differ by index and round, so any stored row can be
            // matched back to exactly one entry.
            const QStringList values = {QStringLiteral("Ana %1").arg(i), QStringLiteral("Mu\u00f1oz"),
                                        QStringLiteral("Calle %1").arg(round), QStringLiteral("Asunci\u00f3n"),
                                        QStringLiteral("Central"), QStringLiteral("1209"), QString(),
                                        QStringLiteral("021 555 %1").arg(i), QStringLiteral("ana@example.org"),
                                        QStringLiteral("F"), QStringLiteral("PY"), QStringLiteral("K23%1-12").arg(i)};
            held.push_back(values);
            QVariantList args;
            // The first ten texts, then the 3 that comes back as profesion_id, the last two texts,
            // a date and an empty text.
            for (const QString& value : values.mid(0, 10))
                args << value;
            args << 3 << values[10] << values[11] << QDateTime(QDate(1970, 1, 2), QTime(3, 4, 5)) << QString();
            texts.push_back(EncodePendingRecord(PendingRecord::Entry(QStringLiteral("InsertPatient"), args)));
        }
        const std::string whole = zave::core::EncodePendingRecords(texts);
        std::vector<std::size_t> at = Offsets(texts);
        // An extra end offset lets at[i + 1] bound the last entry too.
        at.push_back(whole.size());
        std::string bytes = whole;
        // One or two damages per round.
        for (std::size_t damage = 1 + below(2); damage-- > 0;) {
            // Two in three inside an entry's values, the rest anywhere.
            std::size_t place = below(whole.size());
            if (below(3) != 0) {
                const std::size_t entry = below(kEntries);
                // The values array starts 10 characters after the start of "values":[, and place
                // falls between there and the entry's second-to-last byte.
                const std::size_t values = whole.find("\"values\":[", at[entry]) + 10;
                place = values + below(at[entry + 1] - 1 - values);
            }
            // Half the damages flip one bit and half zero a run of 1 to 6 bytes, clipped at the
            // file end; a zero run may reach into the next record.
            if (below(2) == 0)
                bytes[place] = char(bytes[place] ^ (1 << below(8)));
            else
                std::fill_n(bytes.begin() + std::ptrdiff_t(place), std::min(1 + below(6), bytes.size() - place), '\0');
        }
        // An entry is intact only if every byte of it, prefix included, is unchanged. Two flips of
        // the same bit cancel out and leave it intact.
        std::vector<bool> intact;
        int wholeEntries = 0;
        for (int i = 0; i < kEntries; ++i) {
            intact.push_back(bytes.compare(at[i], at[i + 1] - at[i], whole, at[i], at[i + 1] - at[i]) == 0);
            wholeEntries += intact.back();
        }
        const std::string trace = "round " + std::to_string(round);

        zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
        const ReplayOutcome got = ReplayPendingSql(db_);
        EXPECT_EQ(got.executed, wholeEntries) << trace;
        std::vector<int> stored(kEntries, 0);
        QSqlQuery rows = Sql(QStringLiteral("SELECT nombre, apellido, direccion, ciudad, provincia, cod_postal, fax, "
                                            "telefono, email, sexo, nacionalidad, dni, profesion_id FROM Pacientes"));
        while (rows.next()) {
            QStringList row;
            for (int c = 0; c < 12; ++c)
                row << rows.value(c).toString();
            // Every stored row must equal some entry's twelve values; a row no entry held would
            // mean damaged text was stored.
            const auto entry = std::find(held.begin(), held.end(), row);
            ASSERT_NE(entry, held.end()) << trace << ": a row no entry held: " << row.join(u'|').toStdString();
            EXPECT_EQ(rows.value(12).toInt(), 3) << trace;
            ++stored[std::size_t(entry - held.begin())];
        }
        rows.finish();
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(stored[std::size_t(i)], intact[std::size_t(i)] ? 1 : 0) << trace << " entry " << i;
        EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path())) << trace;
        // Canceling flips can leave the file unchanged, and then no message may appear.
        if (bytes != whole) {
            EXPECT_EQ(messages_.messages.size(), 1u) << trace;
            std::ifstream copy(got.damagedCopy, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes) << trace;
            // The copy is removed so later rounds do not find it.
            std::filesystem::remove(got.damagedCopy);
        } else {
            EXPECT_TRUE(messages_.messages.empty()) << trace;
        }
        messages_.messages.clear();
        Sql(QStringLiteral("DELETE FROM Pacientes"));
    }
}

// A file as the program wrote it before entries had a check, byte for byte: a study entry, its
// block and a signal-file row waiting for its key.
TEST_P(PendingSqlTest, AFileWrittenBeforeEntriesHadChecksStillRuns)
{
    // These entries have no crc member, and the study block has no stage markers. Each one-byte
    // prefix gives the text's length: 0x10 = 16 for ##NO_STUDY_START and 0x0E = 14 for
    // ##NO_STUDY_END.
    const std::string bytes =
        std::string("\xb8") +
        R"({"id":"3f0c9a52-8d1e-4b7a-9c2f-5e6d7a8b9c01","statement":"InsertStudyRow","values":["2024-01-02T03:04:05",)"
        R"(0,"Ana Mu\u00f1oz","O'Neill",0,0,70.5,170,"","","","Bruce","","",1,"",0,0,""]})" +
        std::string("\x10") + "##NO_STUDY_START" + std::string("\x75") +
        R"({"id":"7a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d","statement":"RecordSignalFile","values":[{"key":"study"},)"
        R"("00000042",-1]})" +
        std::string("\x0e") + "##NO_STUDY_END";
    zave::paths::WriteFileAtomically(db_.PendingFile().Path(), bytes);
    const ReplayOutcome got = ReplayPendingSql(db_);
    // Both entries run with nothing refused or damaged, so no message is shown.
    EXPECT_EQ(got.executed, 2);
    EXPECT_EQ(got.damaged, 0);
    EXPECT_EQ(got.rejected, 0);
    EXPECT_TRUE(messages_.messages.empty());
    QSqlQuery q = Sql(QStringLiteral("SELECT E.operador, E.solicitante, E.peso, F.DataPath, F.EtapaID FROM Estudios E "
                                     "JOIN SenalEtapa F ON F.EstudioID = E.ID"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Ana Mu\u00f1oz"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("O'Neill"));
    EXPECT_EQ(q.value(2).toDouble(), 70.5);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("00000042"));
    // The signal row's literal -1 stage value is stored as it is.
    EXPECT_EQ(q.value(4).toInt(), -1);
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(std::filesystem::exists(db_.PendingFile().Path()));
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
    // The journal links the entry's id to the key it produced; replay takes the key from there
    // instead of inserting again.
    Sql(QStringLiteral("INSERT INTO PendingReplayed (entry_id, new_key) VALUES (?, ?)"), {study.entryId, key});
    Append({study, M(PendingMarker::StudyStart), StageInsert(120), M(PendingMarker::StudyEnd)});
    // Only the stage runs, under the journaled key, and the journal holds no row afterwards.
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
    // The signal row runs with stage id -1. The stage insert, whose study key has no block, is
    // rejected.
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
    // The entry text runs; the raw statement is rejected and never executed.
    Replay({1, 0, 1});
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = 'Shared'")), 1);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("operador = 'raw'")), 0);
}

TEST_P(PendingSqlTest, NoFileMeansNothingToDo)
{
    // With no file, replay does nothing and shows no message.
    Replay({0, 0, 0});
    EXPECT_TRUE(messages_.messages.empty());
}

// Every TEST_P runs twice, on SQLite and on PostgreSQL, each named by EngineLabel.
INSTANTIATE_TEST_SUITE_P(Engines, PendingSqlTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
