// The lead protocols file (Protocols.dat). What reads is stored again and reads back to the
// same bytes.
#include "fuzz_support.h"
#include "zave/signal/lead_protocols_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LeadProtocolArray protocols;
    try {
        protocols = zave::scan::LoadLeadProtocols(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const zave::ArchiveError& error) {
        fuzz::ErrorFeature("refused", error.what());
        fuzz::Note(error.what());
        return 0;
    }
    fuzz::Feature("protocols", fuzz::Magnitude(protocols.size()));
    const std::string stored = zave::scan::StoreLeadProtocols(protocols);
    if (zave::scan::StoreLeadProtocols(zave::scan::LoadLeadProtocols(stored)) != stored)
        std::abort();
    return 0;
}
