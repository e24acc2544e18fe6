// The marks file of a study. What reads is encoded again and reads back the same.
#include "fuzz_support.h"
#include "zave/document/study_marks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::optional<std::vector<UINT>> marks =
        zave::marks::DecodeMarks(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!marks) {
        fuzz::ErrorFeature("refused", error);
        return 0;
    }
    fuzz::Feature("marks", fuzz::Magnitude(marks->size()));
    const std::string encoded = zave::marks::EncodeMarks(*marks);
    if (zave::marks::DecodeMarks(encoded) != marks)
        std::abort();
    return 0;
}
