/*
 * Converts the lead protocol array to and from the file's archive bytes, and turns read, parse and
 * write failures into LeadProtocolsFileError with a cause. StoreLeadProtocols and
 * LoadLeadProtocols both go through SerializeLeadProtocols, and ReadLeadProtocols and
 * WriteLeadProtocols wrap them with file input and output. LoadLeadProtocolsAtStart uses both to
 * choose between the file's protocols and the usual ones, writing the file only when it is
 * missing.
 */
#include "zave/signal/lead_protocols_file.h"

#include "zave/paths.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace zave::scan {

void SerializeLeadProtocols(zave::CArchive& ar, LeadProtocolArray& protocols)
{
    zave::SerializeArray(ar, protocols);
    // Checked after the whole array is read, so a null anywhere fails the load with the archive's
    // current offset.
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
        // SerializeLeadProtocols takes a non-const array; the copy shares the same protocol
        // objects and only lets a const array be passed in.
        LeadProtocolArray copy = protocols;
        SerializeLeadProtocols(ar, copy);
        ar.Close();
    }
    return stream.Bytes();
}

LeadProtocolArray LoadLeadProtocols(std::string_view bytes)
{
    zave::CArchive ar(bytes);
    LeadProtocolArray protocols;
    SerializeLeadProtocols(ar, protocols);
    // Bytes left after the array count as damage, so a file with anything appended is refused
    // rather than partly read.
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
    // Only a read failure of the stream itself is caught here; bytes that do not parse surface
    // below as damaged.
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

LeadProtocolsAtStart LoadLeadProtocolsAtStart(const std::filesystem::path& file,
                                              const std::function<LeadProtocolArray()>& usual)
{
    using Outcome = LeadProtocolsAtStart::Outcome;
    LeadProtocolsAtStart start;
    start.file = file;
    // An empty path is never opened and never written.
    if (file.empty()) {
        start.outcome = Outcome::missingNotMade;
        start.detail = "no lead protocols file is named in the settings";
        start.protocols = usual();
        return start;
    }
    try {
        start.protocols = ReadLeadProtocols(file);
        // Outcome stays read and detail stays empty only on this return.
        if (!start.protocols.empty())
            return start;
        start.outcome = Outcome::emptyKept;
        start.detail = "the lead protocols file '" + file.string() + "' holds no protocol";
    } catch (const LeadProtocolsFileError& error) {
        start.detail = error.what();
        std::error_code ec;
        // Only a file that is not there is written: one that is there but cannot be read is
        // the user's, whatever it holds.
        const bool missing = error.GetCause() == LeadProtocolsFileError::Cause::cannotOpen &&
                             !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
        // symlink_status looks at the path itself, so a dangling link or a directory there counts
        // as present and ends as damagedKept.
        start.outcome = missing ? Outcome::missingNotMade : Outcome::damagedKept;
    }
    // Every path that did not return above, whether empty, damaged or missing, gets the usual
    // protocols.
    start.protocols = usual();
    if (start.outcome == Outcome::missingNotMade) {
        try {
            WriteLeadProtocols(file, start.protocols);
            start.outcome = Outcome::createdMissing;
        } catch (const LeadProtocolsFileError& error) {
            // The outcome stays missingNotMade and the writer's message follows the reader's, as
            // happens with a folder that does not exist.
            start.detail += std::string("; ") + error.what();
        }
    }
    return start;
}

unsigned LeadProtocolsStartText(LeadProtocolsAtStart::Outcome outcome)
{
    using Outcome = LeadProtocolsAtStart::Outcome;
    switch (outcome) {
    case Outcome::read: return 0;
    case Outcome::createdMissing: return kLeadProtocolsCreatedText;
    case Outcome::missingNotMade: return kLeadProtocolsNotCreatedText;
    case Outcome::damagedKept: return kLeadProtocolsDamagedText;
    case Outcome::emptyKept: return kLeadProtocolsEmptyText;
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

}  // namespace zave::scan
