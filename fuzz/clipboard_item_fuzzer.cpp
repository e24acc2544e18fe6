// The annotation item on the clipboard ("MervaneFormat"): the bytes another copy of the program
// put there. An item that reads is written again and reads back to the same bytes.
#include "fuzz_support.h"
#include "zave/views/item_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::shared_ptr<CItem> item =
        zave::scan::ReadItemBytes(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!item) {
        fuzz::ErrorFeature("refused", error);
        fuzz::Note(error);
        return 0;
    }
    const CItem& read = *item;
    fuzz::Feature("item", fuzz::Hash(typeid(read).name()));
    const std::string written = zave::scan::WriteItemBytes(*item);
    const std::shared_ptr<CItem> again = zave::scan::ReadItemBytes(written);
    if (!again || zave::scan::WriteItemBytes(*again) != written)
        std::abort();
    return 0;
}
