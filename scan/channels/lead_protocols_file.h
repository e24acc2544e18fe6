#pragma once
// The lead protocols file: the document's whole lead protocol array in the framework's archive
// format and nothing else: a count, then each protocol as an object (see CProtocol::Serialize).
// Its path is the setting ProtocolsFileName, which the document reads through its settings key.

#include "lead_protocol.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zave::scan {

// A lead protocols file that could not be read or written; what() names the file and the
// trouble.
class LeadProtocolsFileError : public std::runtime_error {
public:
    enum class Cause {
        cannotOpen,   // missing or unreadable
        damaged,      // not a lead protocols file, or one that ends early
        cannotWrite,  // could not be created or written
    };

    LeadProtocolsFileError(Cause cause, std::filesystem::path file, const std::string& message)
        : std::runtime_error(message), cause_(cause), file_(std::move(file))
    {
    }

    Cause GetCause() const { return cause_; }
    const std::filesystem::path& File() const { return file_; }

private:
    Cause cause_;
    std::filesystem::path file_;
};

// The array as the file holds it; loading demands a protocol for every element.
void SerializeLeadProtocols(zave::CArchive& ar, LeadProtocolArray& protocols);

// The array's bytes, as WriteLeadProtocols stores them.
std::string StoreLeadProtocols(const LeadProtocolArray& protocols);
// The array the bytes hold; anything but exactly one array is damaged (zave::ArchiveError).
LeadProtocolArray LoadLeadProtocols(std::string_view bytes);

// Reads the whole file.
LeadProtocolArray ReadLeadProtocols(const std::filesystem::path& file);
// Replaces the file as a whole: a failed write leaves the old file intact.
void WriteLeadProtocols(const std::filesystem::path& file, const LeadProtocolArray& protocols);

}  // namespace zave::scan
