// The settings files (.reg text under the data root). What parses is written back and must parse
// again to the same text.
#include "fuzz_support.h"
#include "zave/registry/reg_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zave::registry::RegKeyNode root;
    try {
        zave::registry::ParseRegFile(text, "HKEY_LOCAL_MACHINE", root);
    } catch (const zave::registry::RegFileError& error) {
        fuzz::ErrorFeature("refused", error.what());
        fuzz::Note(error.what());
        return 0;
    }
    const std::string written = zave::registry::FormatRegFile(root, "HKEY_LOCAL_MACHINE");
    fuzz::Feature("keys", fuzz::Magnitude(root.subkeys.size()));
    zave::registry::RegKeyNode again;
    zave::registry::ParseRegFile(written, "HKEY_LOCAL_MACHINE", again);
    if (zave::registry::FormatRegFile(again, "HKEY_LOCAL_MACHINE") != written)
        std::abort();
    return 0;
}
