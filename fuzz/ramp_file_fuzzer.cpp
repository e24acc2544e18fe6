// The ramp protocol files (ProtoloRampa and its defaults). Tables that parse are stored again
// and parse back to the same bytes.
#include "fuzz_support.h"
#include "zave/exercise/ramp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zave::exercise::RampTable men, women;
    try {
        zave::exercise::ParseRampTables(std::string_view(reinterpret_cast<const char*>(data), size), men, women);
    } catch (const zave::exercise::RampFileError& error) {
        fuzz::ErrorFeature("refused", error.what());
        fuzz::Note(error.what());
        return 0;
    }
    fuzz::Feature("rows", fuzz::Magnitude(men.GetCount()) * 64 + fuzz::Magnitude(women.GetCount()));
    const std::string stored = zave::exercise::StoreRampTables(men, women);
    zave::exercise::RampTable men2, women2;
    zave::exercise::ParseRampTables(stored, men2, women2);
    if (zave::exercise::StoreRampTables(men2, women2) != stored)
        std::abort();
    return 0;
}
