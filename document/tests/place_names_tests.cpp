// The messages that name where a copy was kept, in every language: each names the place whole, as
// the user finds it in a file manager, never from the program's working folder, where the
// late-potential folders are known by a path that begins with "../".
#include "study_versions_fixture.h"

#include "zave/resources.h"

namespace document_test {
namespace {

using zave::analysis::PtvRecording;

class PlaceNamesTest : public StudyVersionsTest {
protected:
    // What lies in `folder` under a name that begins with `start`.
    static std::vector<fs::path> Beginning(const fs::path& folder, const std::string& start)
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(start, 0) == 0)
                found.push_back(entry.path());
        return found;
    }
    // Where our program keeps the late-potential folders: "../Db/DataDir/Ptv" from its working
    // folder.
    fs::path PtvFolders() const { return root.path() / "Db" / "DataDir" / "Ptv"; }
    static std::string Number(int id) { return FormatCLocale("%08d", id); }
    // A late-potential folder under that study's number that this workstation did not make.
    static void RecordedElsewhere(int id)
    {
        const fs::path folder = PtvRecording::StudyFolder(id);
        fs::create_directories(folder);
        zave::paths::WriteFileAtomically(folder / "ECG.DAT", "recorded elsewhere");
    }
    void CopyTheirBook()
    {
        const fs::path from = roots_[kTheirs] / "working-copies.db", to = roots_[kOurs] / "working-copies.db";
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(to.string() + suffix);
            if (fs::exists(from.string() + suffix))
                fs::copy_file(from.string() + suffix, to.string() + suffix);
        }
    }
    void WeOpen()
    {
        Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
    }
};

// Each road that keeps a copy aside, in English, Spanish and Portuguese: the one message it shows
// names every place whole, each once, and each place is there.
TEST_P(PlaceNamesTest, EveryPlaceAMessageNamesIsWholeInEveryLanguage)
{
    enum class Road {
        LatePotentialsNotMadeHere,  // Open Study over a late-potential folder not made here (6760, 6767)
        AnalysisOfAStudyClosed,     // an analysis's end for a study closed here, its folder not made here (6764, 6769)
        BookOfAnotherWorkstation,   // Open Study over our findings and marks, our book copied from theirs
                                    // (6760 and 6767 twice, 6830 once)
    };
    const struct {
        Road road;
        const char* english;  // how its message begins in English
    } roads[] = {{Road::LatePotentialsNotMadeHere, "This workstation's copy of"},
                 {Road::AnalysisOfAStudyClosed, "The late-potential analysis of study"},
                 {Road::BookOfAnotherWorkstation, "This workstation's copy of"}};
    const auto english = zave::resources::GetResourceLibrary();
    for (const auto& [road, begins] : roads) {
        for (const std::string library : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
            SCOPED_TRACE(std::to_string(int(road)) + " " + library);
            id_ = StoreStudy();
            int folderOf = id_;  // the study whose late-potential folder is kept aside
            switch (road) {
            case Road::LatePotentialsNotMadeHere: RecordedElsewhere(id_); break;
            case Road::AnalysisOfAStudyClosed:
                ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
                folderOf = StoreStudy();
                RecordedElsewhere(folderOf);
                break;
            case Road::BookOfAnotherWorkstation:
                ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
                ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
                CopyTheirBook();
                Use(kOurs);
                zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), kFindingsOurs);
                zave::paths::WriteFileAtomically(Doc().GetMarksFilePath(id_), zave::marks::EncodeMarks({30000, 45000}));
                break;
            }
            told_[kOurs].clear();

            const auto language = zave::resources::LoadLanguageLibrary(library);
            ASSERT_TRUE(language.library) << language.error;
            zave::resources::SetResourceLibrary(language.library);
            if (road == Road::AnalysisOfAStudyClosed)
                Act(kOurs, {}, [&](SaveDocument& doc) { return doc.LatePotentialsAnalysed(folderOf), TRUE; });
            else
                WeOpen();
            zave::resources::SetResourceLibrary(english);
            std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });

            std::vector<fs::path> places;
            if (road == Road::BookOfAnotherWorkstation) {
                places = Beginning(CMervaneDoc::FindingsFilePath(id_).parent_path(), std::to_string(id_) + "-here-");
                const std::vector<fs::path> marks =
                    Beginning(Doc().GetMarksFilePath(id_).parent_path(), Number(id_) + "-here-");
                ASSERT_EQ(places.size(), 1u);
                ASSERT_EQ(marks.size(), 1u);
                places.push_back(marks[0]);
                places.push_back(roots_[kOurs] / "working-copies.db");
            } else {
                places = Beginning(PtvFolders(), Number(folderOf) + "-here-");
                ASSERT_EQ(places.size(), 1u);
                EXPECT_EQ(FileBytes(places[0] / "ECG.DAT"), "recorded elsewhere");
            }
            ASSERT_EQ(told_[kOurs].size(), 1u);
            const std::string& text = told_[kOurs][0].text;
            EXPECT_EQ(text.rfind(begins, 0) == 0, library == "ZAVE-Eng") << text;
            EXPECT_EQ(text.find("../"), std::string::npos) << text;
            for (const fs::path& place : places) {
                ASSERT_TRUE(place.is_absolute()) << place;
                ASSERT_TRUE(fs::exists(place)) << place;
                const std::string named = place.string();
                const std::size_t at = text.find(named);
                EXPECT_NE(at, std::string::npos) << named << " in " << text;
                EXPECT_EQ(text.find(named, at + named.size()), std::string::npos) << named << " twice in " << text;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PlaceNamesTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
