// Writes the seed corpora of the fuzz targets whose files the program makes itself, with the
// program's own writers, so that every seed is a valid file:
//     make_fuzz_seeds <repository>/fuzz/corpus
// The other targets' seeds are the first-run files of config/ and small hand-made files.
#include "zave/document/caliper_items.h"
#include "zave/database/pending_sql.h"
#include "zave/document/global_protocol.h"
#include "zave/views/item_clipboard.h"
#include "zave/document/items.h"
#include "zave/signal/lead_protocols_file.h"
#include "zave/signal/default_lead_protocols.h"
#include "zave/signal/measurements_file.h"
#include "zave/document/study_file.h"
#include "zave/document/study_marks.h"
#include "zave/archive.h"
#include "zave/byte_stream.h"
#include "zave/core/helpers.h"
#include "zave/print/config_print.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Set from the command line in main before any Write.
fs::path g_corpus;

// Writes one seed into the target's folder under the corpus, replacing a seed of the same name,
// and prints its path and size.
void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path file = g_corpus / target / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::printf("%s: %zu bytes\n", file.string().c_str(), bytes.size());
}

// Frame source for the study writer. It fills count frames of 16 words, starting at frame number
// first; words must hold count*16 values. Each value is 1024 plus (frame*7 + word*13) mod 200, so
// it lies in 1024..1223. For example, frame 2, word 3 gives (14+39)%200 = 53, so 1077. It always
// returns true.
bool Frames(DWORD first, DWORD count, SHORT* words)
{
    for (DWORD f = 0; f < count; ++f)
        for (DWORD w = 0; w < 16; ++w)
            words[f * 16 + w] = SHORT(1024 + ((first + f) * 7 + w * 13) % 200);
    return true;
}

// A study with a lead protocol, tags, a bookmark, channel changes, items and two short zones.
zave::study_file::StudyWriteSource Study(CGlobalProtocol& monitoring)
{
    zave::study_file::StudyWriteSource source;
    source.header.patientName = "Jo\xc3\xa3o";
    source.header.attendantName = "Dra. Lima";
    source.header.interpretation = "Ritmo sinusal";
    source.header.currentPosition = 40;
    // Only the first default lead protocol is kept, so the seed stays small.
    LeadProtocolArray protocols = zave::scan::BuildDefaultLeadProtocols();
    protocols.resize(1);
    source.leadProtocols = protocols;
    source.captures = {std::make_shared<CCapture>("pico", 30)};
    source.bookmarks = {std::make_shared<CBookMark>(35, 1)};
    // These changes go into the caller's object. The source keeps only a pointer to it, so
    // monitoring must outlive the source, as main's order of declarations ensures.
    monitoring.AddStageChangeAt("Stage 1", 20);
    monitoring.AddPAEventAt(120, 80, 1, 25);
    monitoring.AddErgoCommentAt("dolor", 30);
    monitoring.GetItems().push_back(std::make_shared<CLineItem>(1, 2, 300, 400));
    monitoring.GetItems().push_back(std::make_shared<CTextItem>(RECT{10, 20, 200, 80}, "ST -1"));
    source.monitoring = &monitoring;
    // The capture at 30 falls inside the second zone, and the bookmark at 35 falls after both
    // zones.
    source.zones = {CStoreZone(10, 14), CStoreZone(30, 33)};
    source.frames = Frames;
    return source;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <repository>/fuzz/corpus\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    g_corpus = argv[1];

    CGlobalProtocol monitoring;
    const zave::study_file::StudyWriteSource source = Study(monitoring);
    // The archive is written in memory; Close runs inside the block before the bytes are taken.
    zave::MemoryStream archive;
    {
        zave::CArchive ar(archive, zave::CArchive::store);
        zave::study_file::WriteStudyArchive(ar, source);
        ar.Close();
    }
    Write("study_archive_fuzzer", "study.bin", archive.Bytes());
    // The file writer takes a path, so the study goes through a temporary file that is read back
    // whole and then removed.
    const fs::path file = fs::temp_directory_path() / "zave-seed-study.vrx";
    zave::study_file::WriteStudyFile(file, source);
    {
        std::ifstream in(file, std::ios::binary);
        Write("study_file_fuzzer", "study.vrx", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    fs::remove(file);

    // The same line and text items that the study holds, each written alone.
    Write("clipboard_item_fuzzer", "line.bin", zave::scan::WriteItemBytes(CLineItem(1, 2, 300, 400)));
    Write("clipboard_item_fuzzer", "text.bin", zave::scan::WriteItemBytes(CTextItem(RECT{10, 20, 200, 80}, "ST -1")));
    CPenItem pen;
    pen.AddPoint(1, 1);
    pen.AddPoint(5, 9);
    pen.AddPoint(12, 3);
    Write("clipboard_item_fuzzer", "pen.bin", zave::scan::WriteItemBytes(pen));

    // Three ascending values.
    Write("study_marks_fuzzer", "marks.bin", zave::marks::EncodeMarks({1200, 5000, 91000}));

    quenvar::beatPoints::CBeatPointsList records;
    // Two records at 2400 and 3200, each spanning 800 either side, with two points set on each.
    for (DWORD r : {2400u, 3200u}) {
        auto points = std::make_unique<quenvar::beatPoints::CBeatPoints>(r, r - 800, r + 800);
        points->SetPoint(1, 0, r - 40, 1100);
        points->SetPoint(1, 1, r, 2100);
        records.push_back(std::move(points));
    }
    Write("measurements_fuzzer", "two.bin", zave::scan::EncodeMeasurements(records));

    std::string pending;
    // Four records: an entry, a study start marker, an entry with study and stage keys, and a
    // study end marker. Each one is encoded and framed on its own, and the results are appended
    // one after another.
    for (const PendingRecord& record :
         {PendingRecord::Entry(QStringLiteral("InsertStudyRow"),
                               QVariantList{QStringLiteral("2024-05-02T09:00:00"), 3, QStringLiteral("op"),
                                            QStringLiteral("Dr. D'Arcy"), 1, 0, 70.5, 1.75, QStringLiteral("r"),
                                            QStringLiteral("m"), QStringLiteral("a"), QStringLiteral("Bruce"),
                                            QStringLiteral("d"), QStringLiteral("Treadmill"), 1, QStringLiteral("o"),
                                            0, 0, QStringLiteral("c")}),
          PendingRecord::Marker(PendingMarker::StudyStart),
          PendingRecord::Entry(QStringLiteral("RecordCheckedSignalFile"),
                               std::vector<PendingValue>{PendingValue::StudyKey(),
                                                         PendingValue{QStringLiteral("00000007"), {}},
                                                         PendingValue::StageKey(), PendingValue{1604, {}},
                                                         PendingValue{-12345, {}}}),
          PendingRecord::Marker(PendingMarker::StudyEnd)})
        pending += zave::core::EncodePendingRecords({EncodePendingRecord(record)});
    Write("pending_statements_fuzzer", "study.dat", pending);

    // A configuration as the print menu writes it.
    setenv("ZAVE_HOME", (fs::temp_directory_path() / "zave-seed-root").c_str(), 1);
    // ZAVE_HOME points at a temporary root, so FolderFile resolves there. The default
    // configuration is written as Fuzz.xml, read back as the seed, and the whole root is then
    // removed.
    CPrintMenuControl control;
    control.SetConfigName("Fuzz");
    control.WriteConfig(CPrintMenuControl::GetDefaultConfig());
    {
        std::ifstream in(CPrintMenuControl::FolderFile("Fuzz.xml"), std::ios::binary);
        Write("print_config_fuzzer", "default.xml", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    fs::remove_all(fs::temp_directory_path() / "zave-seed-root");
    return 0;
}
