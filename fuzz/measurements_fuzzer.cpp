// The beat measurements file of a study. What reads is encoded again and reads back the same.
#include "fuzz_support.h"
#include "zave/signal/measurements_file.h"

// The reader takes a path, so the bytes become a file in the scratch folder, replaced on each
// input. A refused file counts by the shape of its error. A file that reads is encoded, written as
// a second file and read again. The process aborts if that second read fails or encodes
// differently.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::AsFile(data, size, "00000001");
    quenvar::beatPoints::CBeatPointsList records;
    std::string error;
    // Any result other than read is a refusal, and error then holds the reader's text.
    const zave::scan::MeasurementsRead read = zave::scan::ReadMeasurementsFile(file, records, &error);
    if (read != zave::scan::MeasurementsRead::read) {
        fuzz::ErrorFeature("refused", error);
        fuzz::Note(error);
        return 0;
    }
    fuzz::Feature("records", fuzz::Magnitude(records.size()));
    const std::string encoded = zave::scan::EncodeMeasurements(records);
    const std::filesystem::path again = fuzz::AsFile(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                                                     encoded.size(), "again");
    quenvar::beatPoints::CBeatPointsList back;
    // Equality is judged on the encodings, not on the record objects.
    if (zave::scan::ReadMeasurementsFile(again, back) != zave::scan::MeasurementsRead::read ||
        zave::scan::EncodeMeasurements(back) != encoded)
        std::abort();
    return 0;
}
