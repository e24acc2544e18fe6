// The study file as the document opens it: a compound file whose "Contents" stream holds the
// study's archive. Seeds are whole small study files; the compound layer's own checks meet most
// mutations, the archive's those inside the stream.
#include "fuzz_support.h"
#include "zave/document/study_file.h"
#include "zave/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::AsFile(data, size, "study.vrx");
    try {
        const zave::study_file::StudyContents contents = zave::study_file::ReadStudyFile(file);
        fuzz::Feature("body", contents.hasBody);
        fuzz::Feature("zones", fuzz::Magnitude(contents.zones.size()));
    } catch (const zave::storage::Error& error) {
        fuzz::ErrorFeature("storage", error.what());
        fuzz::Note(error.what());
    } catch (const zave::ArchiveError& error) {
        fuzz::ErrorFeature("archive", error.what());
        fuzz::Note(error.what());
    } catch (const zave::study_file::StudyFileError& error) {
        fuzz::ErrorFeature("study", error.what());
        fuzz::Note(error.what());
    }
    return 0;
}
