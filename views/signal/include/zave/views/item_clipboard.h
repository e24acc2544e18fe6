#pragma once
// Annotation items on the clipboard, in the format "MervaneFormat": the bytes of an archive
// that holds the one item as an object (class tag, schema, class name, then its fields), so
// any running copy of the program can paste it. What is read is checked: anything but an
// annotation item, or a damaged archive, is refused with a log line and never added.

#include "zave/document/item.h"

#include <memory>
#include <string>
#include <string_view>

namespace zave::scan {

inline constexpr char kItemFormatName[] = "MervaneFormat";
// The toolkit's name for a clipboard format registered by that name.
inline constexpr char kItemMimeType[] = "application/x-qt-windows-mime;value=\"MervaneFormat\"";

std::string WriteItemBytes(const CItem& item);
// The item the bytes hold, or null with the reason in *error.
std::shared_ptr<CItem> ReadItemBytes(std::string_view bytes, std::string* error = nullptr);

void CopyItemToClipboard(const CItem& item);
bool ClipboardOffersItem();
// The item on the clipboard; null when there is none or it is refused.
std::shared_ptr<CItem> PasteItemFromClipboard();

}  // namespace zave::scan
