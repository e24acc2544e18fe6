/*
 * Converts the document's lead protocol array to the framework's archive bytes and back, and reads
 * or writes those bytes as a whole file. StoreLeadProtocols and LoadLeadProtocols work in memory,
 * and both go through SerializeLeadProtocols, which handles both directions. ReadLeadProtocols
 * loads the whole file into a string before parsing it, and WriteLeadProtocols serialises first
 * and then replaces the file. Each failure becomes a LeadProtocolsFileError whose cause tells
 * opening, damage and writing apart.
 */
#include "lead_protocols_file.h"

#include "zave/paths.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace zave::scan {

// The archive's mode picks the direction: storing writes the array as given, and loading fills it.
void SerializeLeadProtocols(zave::CArchive& ar, LeadProtocolArray& protocols)
{
    zave::SerializeArray(ar, protocols);
    // Only loading is checked: an element the archive left empty throws badClass with the
    // archive's offset, so callers never get a null protocol.
    if (ar.IsLoading()) {
        for (const auto& protocol : protocols)
            if (!protocol)
                throw zave::ArchiveError(zave::ArchiveError::Cause::badClass, "null lead protocol", ar.Offset());
    }
}

std::string StoreLeadProtocols(const LeadProtocolArray& protocols)
{
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        // A copy is made because SerializeLeadProtocols takes a non-const reference, which it
        // needs for loading.
        LeadProtocolArray copy = protocols;
        SerializeLeadProtocols(ar, copy);
        // Close runs, and the archive leaves scope, before stream.Bytes() is taken, so everything
        // the archive wrote is in the stream by then.
        ar.Close();
    }
    return stream.Bytes();
}

LeadProtocolArray LoadLeadProtocols(std::string_view bytes)
{
    zave::CArchive ar(bytes);
    LeadProtocolArray protocols;
    SerializeLeadProtocols(ar, protocols);
    // One complete array must use every byte; anything left over counts as damage (badLength).
    if (!ar.AtEnd())
        throw zave::ArchiveError(zave::ArchiveError::Cause::badLength, "bytes after the lead protocols", ar.Offset());
    return protocols;
}

LeadProtocolArray ReadLeadProtocols(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw LeadProtocolsFileError(LeadProtocolsFileError::Cause::cannotOpen, file,
                                     "the lead protocols file '" + file.string() + "' cannot be opened");
    std::ostringstream content;
    content << in.rdbuf();
    // A read error keeps the cannotOpen cause and only the message differs, so callers cannot tell
    // a failed read from a failed open.
    if (in.bad())
        throw LeadProtocolsFileError(LeadProtocolsFileError::Cause::cannotOpen, file,
                                     "the lead protocols file '" + file.string() + "' cannot be read");
    const std::string bytes = content.str();
    try {
        return LoadLeadProtocols(bytes);
    } catch (const zave::ArchiveError& error) {
        throw LeadProtocolsFileError(LeadProtocolsFileError::Cause::damaged, file,
                                     "the lead protocols file '" + file.string() + "' is damaged: " + error.what());
    }
}

void WriteLeadProtocols(const std::filesystem::path& file, const LeadProtocolArray& protocols)
{
    try {
        zave::paths::WriteFileAtomically(file, StoreLeadProtocols(protocols));
    } catch (const std::system_error& error) {
        throw LeadProtocolsFileError(LeadProtocolsFileError::Cause::cannotWrite, file,
                                     "the lead protocols file '" + file.string() + "' cannot be written: " +
                                         error.what());
    }
}

}  // namespace zave::scan
