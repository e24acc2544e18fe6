/*
 * Moves one annotation item through the system clipboard as archive bytes under the item MIME
 * type. WriteItemBytes stores the item into an in-memory archive, and ReadItemBytes reads one
 * object back and accepts it only when it is a CItem. Any read failure becomes a null item with a
 * reason instead of an exception. Copying puts the bytes on the clipboard; pasting takes them off
 * and logs why it refused them.
 */
#include "zave/views/item_clipboard.h"

#include "zave/archive.h"
#include "zave/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace zave::scan {

std::string WriteItemBytes(const CItem& item)
{
    MemoryStream stream;
    CArchive ar(stream, CArchive::store);
    ar.WriteObject(&item);
    ar.Close();
    return stream.TakeBytes();
}

// The reason is written only when the caller passes a string; with a null error the failure shows
// only as the null item.
std::shared_ptr<CItem> ReadItemBytes(std::string_view bytes, std::string* error)
{
    const auto fail = [error](const std::string& why) -> std::shared_ptr<CItem> {
        if (error)
            *error = why;
        return nullptr;
    };
    try {
        // The item classes are registered before the archive reads an object of them.
        RegisterItemClasses();
        CArchive ar(bytes);
        std::shared_ptr<CObject> object = ar.ReadObject(&RuntimeClass<CItem>());
        // An object of another class read from the bytes is refused rather than returned.
        auto item = std::dynamic_pointer_cast<CItem>(object);
        if (!item)
            return fail("the clipboard holds no annotation item");
        return item;
    } catch (const ArchiveError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void CopyItemToClipboard(const CItem& item)
{
    const std::string bytes = WriteItemBytes(item);
    // Qt's clipboard takes ownership of the MIME data given to setMimeData, so it is not deleted
    // here.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kItemMimeType), QByteArray(bytes.data(), qsizetype(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool ClipboardOffersItem()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kItemMimeType));
}

std::shared_ptr<CItem> PasteItemFromClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kItemMimeType)))
        return nullptr;
    const QByteArray bytes = data->data(QString::fromLatin1(kItemMimeType));
    std::string error;
    // A failing read gives a null item and a warning, never an exception.
    std::shared_ptr<CItem> item = ReadItemBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())), &error);
    if (!item)
        log::Warning("Paste refused the clipboard's " + std::string(kItemFormatName) + " data: " + error);
    return item;
}

}  // namespace zave::scan
