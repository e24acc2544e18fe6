// The archive a study file's "Contents" stream holds, read as the study file reader reads it:
// header, lead protocols, tags, bookmarks, the monitoring channel protocol with its changes and
// items, store zones, frames and the item count.
#include "fuzz_support.h"
#include "zave/document/study_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        zave::CArchive ar(std::string_view(reinterpret_cast<const char*>(data), size));
        const zave::study_file::StudyContents contents = zave::study_file::ReadStudyArchive(ar);
        fuzz::Feature("body", contents.hasBody);
        fuzz::Feature("zones", fuzz::Magnitude(contents.zones.size()));
        fuzz::Feature("protocols", fuzz::Magnitude(contents.leadProtocols.size()));
        fuzz::Feature("tags", fuzz::Magnitude(contents.captures.size() + contents.bookmarks.size()));
        fuzz::Feature("read", fuzz::Magnitude(ar.Offset()));
    } catch (const zave::ArchiveError& error) {
        fuzz::ErrorFeature("archive", error.what());
        fuzz::Feature("archive at", fuzz::Magnitude(error.Offset()));
        fuzz::Note(error.what());
    } catch (const zave::study_file::StudyFileError& error) {
        fuzz::ErrorFeature("study", error.what());
        fuzz::Note(error.what());
    }
    return 0;
}
