// The study file's bytes, its checks on reading and its atomic replacement; store zones, tags
// and bookmarks of the document.
#include "zave/testing/document/document_fixture.h"
#include "progress_watch.h"

#include "zave/document/study_file.h"
#include "zave/paths.h"
#include "zave/widgets/progress_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace document_test {
namespace {

namespace sf = zave::study_file;

// Each value is cut to its low byte by the char conversion, so Bytes({2}) is the single byte 0x02.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(char(v));
    return out;
}

// Low byte first: Word(400) gives the bytes 0x90, 0x01.
std::string Word(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
// Low word first, so a DWORD is four bytes, least significant first.
std::string Dword(unsigned v) { return Word(int(v & 0xFFFF)) + Word(int(v >> 16)); }
// One length byte, then the text. A length above 255 would wrap in the char conversion, so this
// suits only short texts. Str("") is the single byte 0.
std::string Str(const std::string& s) { return std::string(1, char(s.size())) + s; }
// The marker the expected bytes carry before an object of each class in the lists: the word
// 0xFFFF, the word 1, the name's length as a word, and the name itself.
std::string NewClass(const std::string& name) { return Word(0xFFFF) + Word(1) + Word(int(name.size())) + name; }

// Frame f holds the words f * 16 + w.
bool CountingFrames(DWORD first, DWORD count, SHORT* words)
{
    // Fills count frames of kWordsPerFrame words, starting at frame first. Frame 5, word 3 holds
    // 83. The expected bytes of SmallStudyBytes hold 16 words per frame. Returning true tells the
    // writer the frames were read.
    for (DWORD f = 0; f < count; ++f)
        for (DWORD w = 0; w < sf::kWordsPerFrame; ++w)
            words[f * sf::kWordsPerFrame + w] = SHORT((first + f) * 16 + w);
    return true;
}

// The smallest study with one of each list: a capture at 6, a bookmark, and one zone covering
// frames 5 and 6.
struct SmallStudy {
    CGlobalProtocol monitoring;
    sf::StudyWriteSource source;
    SmallStudy()
    {
        source.header.patientName = "Ana";
        source.header.currentPosition = 7;
        source.captures = {std::make_shared<CCapture>("t", 6)};
        source.bookmarks = {std::make_shared<CBookMark>(6, 2)};
        // The source points at this object's own member, so it is only usable while this
        // SmallStudy lives.
        source.monitoring = &monitoring;
        // The zone's end is exclusive for the signal: 5 to 7 gives frames 5 and 6, the two frames
        // the signal loop of SmallStudyBytes writes.
        source.zones = {CStoreZone(5, 7)};
        source.frames = CountingFrames;
    }
};

// The file of SmallStudy, byte by byte.
std::string SmallStudyBytes()
{
    // Two frames of 16 words are 64 bytes, the signal size the header below holds.
    std::string signal;
    for (int f = 5; f < 7; ++f)
        for (int w = 0; w < 16; ++w)
            signal += Word(f * 16 + w);
    // The header fields in order: magic, version 2, patient name, an empty text, speed 400, gain
    // 16, lead list index 0, position 7, signal size 64, and an empty text. Each list then begins
    // with its count word. The file ends with the signal and a DWORD item count of 0.
    return Str("3.1415285467") + Dword(2) + Str("Ana") + Str("") + Word(400) + Word(16) + Word(0) + Dword(7) +
           Dword(64) + Str("") +
           Word(0) +                                                           // lead protocols
           Word(1) + NewClass("CCapture") + Str("t") + Dword(6) +              // tags
           Word(1) + NewClass("CBookMark") + Dword(6) + Bytes({2}) +           // bookmarks
           Word(25) + Word(0) + Word(0) + Word(0) + Word(0) +                  // monitoring protocol
           Word(1) + NewClass("CStoreZone") + Dword(5) + Dword(7) +            // store zones
           signal + Dword(0);                                                  // signal, item count
}

// Reads the whole file in binary, byte for byte, so the tests can compare a file's bytes before
// and after a save.
std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(StudyFileBytes, WritesAndReadsTheHandMadeFile)
{
    SmallStudy study;
    zave::MemoryStream out;
    {
        zave::CArchive ar(out, zave::CArchive::store);
        sf::WriteStudyArchive(ar, study.source);
        // The archive is closed in its own scope before the comparison, so all it wrote is in out.
        ar.Close();
    }
    const std::string expected = SmallStudyBytes();
    ASSERT_EQ(out.Bytes(), expected);

    zave::CArchive in{std::string_view(expected)};
    const sf::StudyContents c = sf::ReadStudyArchive(in);
    EXPECT_TRUE(c.hasBody);
    // Being at the end shows the reader took every byte, the trailing item count included.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(c.header.patientName, "Ana");
    EXPECT_EQ(c.header.speedEntry, 400);
    EXPECT_EQ(c.header.currentPosition, 7u);
    ASSERT_EQ(c.captures.size(), 1u);
    EXPECT_EQ(c.captures[0]->GetDescription(), "t");
    ASSERT_EQ(c.bookmarks.size(), 1u);
    EXPECT_EQ(c.bookmarks[0]->GetKind(), 2);
    ASSERT_EQ(c.zones.size(), 1u);
    EXPECT_EQ(c.zones[0].GetStart(), 5u);
    EXPECT_EQ(c.zones[0].GetEnd(), 7u);
    EXPECT_EQ(c.monitoring->GetSpeed(), 25);
}

TEST(StudyFileBytes, LongZonesAreCopiedInChunksAndCountedInTheHeader)
{
    SmallStudy study;
    // 25000 + 10 = 25010 frames of 32 bytes each, so the header's signal size at byte offset
    // 13+4+4+1+6+4 = 32 is 800320. The first zone needs three chunks of at most 10000 frames, and
    // the second zone gets its own chunk of 10.
    study.source.zones = {CStoreZone(0, 25000), CStoreZone(40000, 40010)};
    std::vector<DWORD> chunks;
    study.source.frames = [&](DWORD first, DWORD count, SHORT* words) {
        chunks.push_back(count);
        return CountingFrames(first, count, words);
    };
    zave::MemoryStream out;
    zave::CArchive ar(out, zave::CArchive::store);
    sf::WriteStudyArchive(ar, study.source);
    ar.Close();
    // The chunk sizes show that a chunk never joins frames of two zones.
    EXPECT_EQ(chunks, (std::vector<DWORD>{10000, 10000, 5000, 10}));
    // Reading passes the signal over in the same chunks and reports each.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> read;
    zave::CArchive in{std::string_view(out.Bytes())};
    // The callback receives the frames read so far and the total.
    EXPECT_EQ(sf::ReadStudyArchive(in, [&](std::uint64_t frames, std::uint64_t total) {
                  read.emplace_back(frames, total);
              }).zones.size(),
              2u);
    // Besides the start, three reports are expected, not one per written chunk. The last report
    // equals the total.
    EXPECT_EQ(read, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                        {0, 25010}, {10000, 25010}, {20000, 25010}, {25010, 25010}}));
    // Field 9 follows the two names, the three WORDs and the position.
    EXPECT_EQ(out.Bytes().substr(13 + 4 + 4 + 1 + 6 + 4, 4), Dword(800320));
}

TEST(StudyFileBytes, AFileWithAnotherMagicOrVersionHasNoBody)
{
    // A foreign magic followed by a DWORD, and the right magic with version 1 followed by a DWORD
    // of 0. Both are read to their last byte and give no body.
    for (const std::string& bytes : {Str("2.7") + Dword(3), Str("3.1415285467") + Dword(1) + Dword(0)}) {
        zave::CArchive in{std::string_view(bytes)};
        const sf::StudyContents c = sf::ReadStudyArchive(in);
        EXPECT_FALSE(c.hasBody);
        EXPECT_TRUE(in.AtEnd());
    }
}

// Only the first match is replaced. If from is absent, find returns npos, and replace then throws
// std::out_of_range.
std::string Replaced(const std::string& bytes, const std::string& from, const std::string& to)
{
    std::string out = bytes;
    out.replace(out.find(from), from.size(), to);
    return out;
}

TEST(StudyFileBytes, DamageToTheSignalOrItsMarksIsRefusedWithItsReason)
{
    const std::string good = SmallStudyBytes();
    // Every cut-off file.
    for (std::size_t size = 0; size < good.size(); ++size) {
        zave::CArchive in{std::string_view(good).substr(0, size)};
        EXPECT_ANY_THROW(sf::ReadStudyArchive(in)) << size;
    }
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {Replaced(good, Dword(6) + Bytes({2}), Dword(6) + Bytes({3})), "bookmark of kind 3"},
        {Replaced(good, Dword(5) + Dword(7), Dword(5) + Dword(0xFFFFFFFF)), "store zone"},
    };
    for (const auto& c : cases) {
        zave::CArchive in{std::string_view(c.bytes)};
        try {
            // A normal return is a failure. An exception of any type other than StudyFileError
            // escapes the catch and fails the test too.
            sf::ReadStudyArchive(in);
            ADD_FAILURE() << c.reason;
        } catch (const sf::StudyFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(StudyFileBytes, DisplayValuesOutOfRangeTakeTheirDefaultsAndTheSignalStillOpens)
{
    const std::string good = SmallStudyBytes();
    // The bytes from speed to signal size as the good file writes them. Each case below changes
    // one of these fields.
    const std::string header = Word(400) + Word(16) + Word(0) + Dword(7) + Dword(64);
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {Replaced(good, header, Word(0) + Word(16) + Word(0) + Dword(7) + Dword(64)), "paper speed of 0"},
        {Replaced(good, header, Word(0x8000) + Word(16) + Word(0) + Dword(7) + Dword(64)), "paper speed of 32768"},
        {Replaced(good, header, Word(400) + Word(0) + Word(0) + Dword(7) + Dword(64)), "gain of 0"},
        {Replaced(good, header, Word(400) + Word(0xFFFF) + Word(0) + Dword(7) + Dword(64)), "gain of 65535"},
        {Replaced(good, header, Word(400) + Word(16) + Word(1) + Dword(7) + Dword(64)), "lead list 1 of 0"},
        {Replaced(good, header, Word(400) + Word(16) + Word(0) + Dword(7) + Dword(96)), "signal size 96"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        zave::CArchive in{std::string_view(c.bytes)};
        const sf::StudyContents read = sf::ReadStudyArchive(in);
        // Each damaged field gives exactly one repair text. The defaults 400, 16 and 0 equal the
        // good file's own values, so the same checks hold in every case.
        ASSERT_EQ(read.repairs.size(), 1u);
        EXPECT_NE(read.repairs[0].find(c.reason), std::string::npos) << read.repairs[0];
        EXPECT_EQ(read.header.speedEntry, 400);
        EXPECT_EQ(read.header.gainEntry, 16);
        EXPECT_EQ(read.header.leadListIndex, 0);
        // Everything after the header is read as in the sound file.
        ASSERT_EQ(read.zones.size(), 1u);
        EXPECT_EQ(read.zones[0].GetStart(), 5u);
        EXPECT_EQ(read.zones[0].GetEnd(), 7u);
        EXPECT_EQ(read.captures.size(), 1u);
        EXPECT_EQ(read.itemCount, 0u);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(StudyFileOnDisk, AFailedSaveKeepsTheOldFile)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "study.vrx";
    SmallStudy study;
    sf::WriteStudyFile(file, study.source);
    const std::string before = ReadAll(file);
    EXPECT_EQ(sf::ReadStudyFile(file).captures.size(), 1u);

    study.source.header.patientName = "Other";
    // A frames callback returning false makes the write fail after the name has changed. The file
    // must still hold the first save's bytes and name.
    study.source.frames = [](DWORD, DWORD, SHORT*) { return false; };
    EXPECT_THROW(sf::WriteStudyFile(file, study.source), sf::StudyFileError);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(sf::ReadStudyFile(file).header.patientName, "Ana");
    // Not a compound file at all.
    zave::paths::WriteFileAtomically(file, "not a study");
    EXPECT_ANY_THROW(sf::ReadStudyFile(file));
}

// ---- store zones -------------------------------------------------------------------------

std::vector<std::pair<DWORD, DWORD>> Zones(CMervaneDoc& doc)
{
    // Sorted, so the comparison does not depend on the order in which the document keeps its
    // zones.
    std::vector<std::pair<DWORD, DWORD>> zones;
    for (const CStoreZone* zone : doc.GetStoreZones())
        zones.emplace_back(zone->GetStart(), zone->GetEnd());
    std::sort(zones.begin(), zones.end());
    return zones;
}

// The document's zones are deleted here, so it holds owning raw pointers. Stored samples are moved
// by the difference, which may be negative, so the total becomes the sum of end minus start. The
// zones {100,200} and {300,400} give 200.
void SetZones(CMervaneDoc& doc, std::vector<std::pair<DWORD, DWORD>> zones)
{
    for (CStoreZone* zone : doc.GetStoreZones())
        delete zone;
    doc.GetStoreZones().clear();
    DWORD total = 0;
    for (auto [a, b] : zones) {
        doc.GetStoreZones().push_back(new CStoreZone(a, b));
        total += b - a;
    }
    doc.AddStoredSamples(int(total) - int(doc.GetStoredSamples()));
}

using ZoneList = std::vector<std::pair<DWORD, DWORD>>;

// Adding joins zones that overlap or touch: 200 to 300 joins 100 to 200 and gives 100 to 300. A
// zone inside an existing one adds nothing. Removing splits or trims. The total is the sum of
// lengths, so 100 to 150 and 350 to 400 give 100.
TEST_F(DocumentFixture, StoreZonesMergeTrimSplitAndKeepTheirTotal)
{
    TestDocument& doc = Document();
    const struct {
        ZoneList before;
        bool add;
        DWORD a, b;
        ZoneList after;
        DWORD total;
    } cases[] = {
        {{{100, 200}, {300, 400}}, true, 150, 350, {{100, 400}}, 300},
        {{{100, 200}}, true, 120, 180, {{100, 200}}, 100},
        {{{100, 200}}, true, 200, 300, {{100, 300}}, 200},
        {{{100, 200}, {300, 400}}, true, 50, 500, {{50, 500}}, 450},
        {{{100, 200}}, false, 120, 180, {{100, 120}, {180, 200}}, 40},
        {{{100, 200}}, false, 100, 150, {{150, 200}}, 50},
        {{{100, 200}, {300, 400}}, false, 150, 350, {{100, 150}, {350, 400}}, 100},
        {{{100, 200}, {300, 400}}, false, 0, 1000, {}, 0},
    };
    for (const auto& c : cases) {
        SetZones(doc, c.before);
        if (c.add)
            doc.AddStoreZone(c.a, c.b);
        else
            doc.RemoveStoreZone(c.a, c.b);
        EXPECT_EQ(Zones(doc), c.after) << c.a << "-" << c.b;
        EXPECT_EQ(doc.GetStoredSamples(), c.total) << c.a << "-" << c.b;
    }
    SetZones(doc, {{100, 200}});
    // A capture at the zone's end, 200, counts as inside, though the end adds nothing to the
    // total.
    EXPECT_TRUE(doc.IsCaptureInStoreZone(200));
    EXPECT_FALSE(doc.IsCaptureInStoreZone(201));
}

TEST_F(DocumentFixture, TagsAndBookmarksFollowTheirCommands)
{
    TestDocument& doc = Document();
    NewStudy();
    doc.AddCapture("", 500);
    doc.AddCapture("second", 900);
    // GoToCapture leaves the position at 0 for a row that does not exist.
    doc.GoToCapture(5);  // no such row: nothing happens
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);
    // Row 1 is the capture at 900.
    doc.GoToCapture(1);
    EXPECT_EQ(doc.GetCurrentPosition(), 900u);
    // A negative row is ignored. Row 0, the capture at 500 with no description, is the one
    // removed.
    doc.DeleteCapture(-1);
    doc.DeleteCapture(0);
    ASSERT_EQ(doc.GetCaptures().size(), 1u);
    EXPECT_EQ(doc.GetCaptures()[0]->GetDescription(), "second");
    // AddBookMark takes the kind first and then the position, while CBookMark(6, 2) in SmallStudy
    // has the kind second.
    doc.AddBookMark(0, 1234);
    // A new study drops the tags and keeps the bookmarks.
    NewStudy();
    EXPECT_TRUE(doc.GetCaptures().empty());
    ASSERT_EQ(doc.GetBookMarks().size(), 1u);
    EXPECT_EQ(doc.GetBookMarks()[0]->GetPosition(), 1234u);
}

// ---- the document's study file ------------------------------------------------------------

TEST_F(DocumentFixture, OpeningAStudyFileShowsItsProgressToTheEnd)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    zave::testing::TempDir dir;
    const auto file = dir.path() / "long.vrx";
    SmallStudy study;
    // The same 25010 frames as the chunk test, so the open reads in several chunks.
    study.source.zones = {CStoreZone(0, 25000), CStoreZone(40000, 40010)};
    sf::WriteStudyFile(file, study.source);

    // ProgressWatch records each progress dialog shown, with its title, its cancel flag and the
    // last percent it showed.
    ProgressWatch progress;
    // Cleared, so that any message shown while opening fails the next check.
    app.messages.clear();
    ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
    ASSERT_EQ(progress.shown.size(), 1u);
    EXPECT_EQ(progress.shown[0].title, "Opening Study");
    EXPECT_FALSE(progress.shown[0].cancel);
    EXPECT_EQ(progress.shown[0].lastPercent, "100%");
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();
    EXPECT_EQ(Zones(doc), (ZoneList{{0, 25000}, {40000, 40010}}));

    // A file that cannot be read closes its dialog too.
    const auto damaged = dir.path() / "damaged.vrx";
    zave::paths::WriteFileAtomically(damaged, "not a study");
    // Even a failed open shows a second dialog, and afterwards no progress dialog stays visible.
    EXPECT_FALSE(doc.OnOpenDocument(damaged.c_str()));
    ASSERT_EQ(progress.shown.size(), 2u);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<CProgressDlg*>(window) && window->isVisible());
}

TEST_F(DocumentFixture, TheStudyFileKeepsTheStudyAndADamagedOneChangesNothing)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    zave::testing::TempDir dir;
    const auto file = dir.path() / "study.vrx";
    doc.SetInterpretation("normal");
    // The capture at 0 lies in the zone {0,0} set below, and the capture at 30000 lies outside it.
    // Only the first comes back on open.
    doc.AddCapture("kept", 0);
    doc.AddCapture("outside", 30000);
    doc.AddBookMark(1, 77);
    // A zone of no length needs no frames, so this save succeeds.
    SetZones(doc, {{0, 0}});
    ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    EXPECT_NE(std::find(app.messages.begin(), app.messages.end(), "Data saved"), app.messages.end());

    // A zone the recording cannot fill: the save fails with its reason, the old file stays.
    const std::string saved = ReadAll(file);
    // Ten frames the recording lacks make the save fail with a "no frames" message, and the file
    // keeps its earlier bytes.
    SetZones(doc, {{0, 10}});
    app.messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(file.c_str()));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_NE(app.messages[0].find("no frames"), std::string::npos) << app.messages[0];
    EXPECT_EQ(ReadAll(file), saved);

    // A damaged file is refused before the open study changes.
    const auto damaged = dir.path() / "damaged.vrx";
    zave::paths::WriteFileAtomically(damaged, "not a study");
    app.messages.clear();
    // The refused open leaves both captures and the zone 0 to 10 in place.
    EXPECT_FALSE(doc.OnOpenDocument(damaged.c_str()));
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(doc.GetCaptures().size(), 2u);
    EXPECT_EQ(Zones(doc), (ZoneList{{0, 10}}));

    // The good file brings back the study with the tags inside a zone.
    doc.SetInterpretation("changed");
    // Opening restores the interpretation and the zone {0,0}, keeps only the tag inside it, and
    // brings back the bookmark of kind 1.
    ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
    EXPECT_EQ(doc.GetInterpretation(), "normal");
    ASSERT_EQ(doc.GetCaptures().size(), 1u);
    EXPECT_EQ(doc.GetCaptures()[0]->GetDescription(), "kept");
    EXPECT_EQ(Zones(doc), (ZoneList{{0, 0}}));
    ASSERT_EQ(doc.GetBookMarks().size(), 1u);
    EXPECT_EQ(doc.GetBookMarks()[0]->GetKind(), 1);
}

}  // namespace
}  // namespace document_test
