// The exercise protocols file (ErgoProtocols.dat), read as the main frame reads it. What reads
// is stored again and reads back to the same bytes.
#include "fuzz_support.h"
#include "zave/exercise/protocols_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::AsFile(data, size, "ErgoProtocols.dat");
    zave::exercise::ErgoProtocolArray protocols;
    try {
        protocols = zave::exercise::ReadErgoProtocols(file);
    } catch (const zave::exercise::ProtocolsFileError& error) {
        fuzz::ErrorFeature("refused", error.what());
        fuzz::Note(error.what());
        return 0;
    }
    fuzz::Feature("protocols", fuzz::Magnitude(protocols.size()));
    for (const auto& protocol : protocols)
        fuzz::Feature("stages", fuzz::Magnitude(protocol->GetStageCount()));
    const std::string stored = zave::exercise::StoreErgoProtocols(protocols);
    const std::filesystem::path again = fuzz::AsFile(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                                     stored.size(), "again.dat");
    if (zave::exercise::StoreErgoProtocols(zave::exercise::ReadErgoProtocols(again)) != stored)
        std::abort();
    return 0;
}
