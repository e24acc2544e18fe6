/*
 * Reads and writes the exercise protocol list as one archive. ReadErgoProtocols opens the file and
 * loads it through SerializeErgoProtocols, turning open, archive and stream failures into a
 * ProtocolsFileError. StoreErgoProtocols serializes to memory, and WriteErgoProtocols hands those
 * bytes to an atomic file write. Because both directions pass through SerializeErgoProtocols, the
 * layout on file is whatever SerializeArray makes of the array. GetErgoProtocolsFileName finds the
 * file's location under the general settings key.
 */
#include "zave/exercise/protocols_file.h"

#include "zave/byte_stream.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <algorithm>
#include <system_error>

namespace zave::exercise {

namespace {

constexpr unsigned kCannotOpenText = 2140;  // "Unable to open protocol's file. ... the file '%s' ..."
constexpr ULONG kPathBuffer = 260;

}  // namespace

std::filesystem::path GetErgoProtocolsFileName()
{
    // Every failure here yields an empty path, never an error: the key can't be opened, the value
    // is missing, or the value is empty.
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) != ERROR_SUCCESS) {
        return {};
    }
    char buffer[kPathBuffer];
    ULONG size = sizeof buffer;
    if (key.QueryStringValue("ErgoProtocolsFileName", buffer, &size) != ERROR_SUCCESS || buffer[0] == '\0') {
        return {};
    }
    return zave::paths::MapWindowsPath(buffer);
}

void SerializeErgoProtocols(zave::CArchive& ar, ErgoProtocolArray& protocols)
{
    if (ar.IsStoring()) {
        zave::SerializeArray(ar, protocols);
        return;
    }
    // The offset is taken before reading, so a null entry is reported at the start of the list
    // rather than where reading stopped.
    const std::uint64_t offset = ar.Offset();
    // Loading into a local array leaves the caller's list untouched when reading throws or a null
    // entry turns up.
    ErgoProtocolArray read;
    zave::SerializeArray(ar, read);
    if (std::find(read.begin(), read.end(), nullptr) != read.end()) {
        throw zave::ArchiveError(zave::ArchiveError::Cause::badIndex, "the protocol list holds an empty protocol",
                                 offset);
    }
    protocols = std::move(read);
}

ErgoProtocolArray ReadErgoProtocols(const std::filesystem::path& file)
{
    std::unique_ptr<zave::FileStream> stream;
    // Only opening maps to cannotOpen; a system_error thrown later, while reading, is reported as
    // damaged.
    try {
        stream = std::make_unique<zave::FileStream>(file, zave::FileStream::Mode::read);
    } catch (const std::system_error&) {
        throw ProtocolsFileError(ProtocolsFileError::Cause::cannotOpen, file,
                                 FormatResourceString(kCannotOpenText, file.string().c_str()));
    }
    const std::string damaged = "The exercise protocols file '" + file.string() + "' cannot be read: ";
    try {
        zave::CArchive ar(*stream, zave::CArchive::load);
        ErgoProtocolArray protocols;
        SerializeErgoProtocols(ar, protocols);
        // A file with bytes after the list counts as damaged, even though the list itself was read
        // in full.
        if (!ar.AtEnd()) {
            throw zave::ArchiveError(zave::ArchiveError::Cause::badLength, "bytes follow the protocol list",
                                     ar.Offset());
        }
        return protocols;
    } catch (const zave::ArchiveError& error) {
        throw ProtocolsFileError(ProtocolsFileError::Cause::damaged, file, damaged + error.what());
    } catch (const std::system_error& error) {
        throw ProtocolsFileError(ProtocolsFileError::Cause::damaged, file, damaged + error.what());
    }
}

std::string StoreErgoProtocols(const ErgoProtocolArray& protocols)
{
    // SerializeErgoProtocols takes its array by non-const reference, so the list is copied first.
    ErgoProtocolArray list = protocols;
    zave::MemoryStream stream;
    zave::CArchive ar(stream, zave::CArchive::store);
    SerializeErgoProtocols(ar, list);
    ar.Close();
    return stream.TakeBytes();
}

void WriteErgoProtocols(const std::filesystem::path& file, const ErgoProtocolArray& protocols)
{
    // The bytes are built before the file is touched. An archive error from that step reaches the
    // caller as it is, not as a ProtocolsFileError.
    const std::string bytes = StoreErgoProtocols(protocols);
    try {
        zave::paths::WriteFileAtomically(file, bytes);
    } catch (const std::system_error& error) {
        throw ProtocolsFileError(ProtocolsFileError::Cause::cannotWrite, file,
                                 "The exercise protocols file '" + file.string() + "' cannot be written: " +
                                     error.what());
    }
}

}  // namespace zave::exercise
