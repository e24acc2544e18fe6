#pragma once
// The lead protocols file: the document's whole lead protocol array in the framework's archive
// format and nothing else: a count, then each protocol as an object (see CProtocol::Serialize).
// Its path is the setting ProtocolsFileName, which the document reads through its settings key.

#include "zave/signal/lead_protocol.h"

#include <filesystem>
#include <functional>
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

// What the start of the program makes of the lead protocols file. A study cannot go on without
// a lead protocol, so whenever the file gives none the usual protocols serve; only a missing
// file is written with them, a damaged or unreadable one is kept as it is for the user.
struct LeadProtocolsAtStart {
    enum class Outcome {
        read,            // the file's protocols
        createdMissing,  // the file was missing and was written with the usual protocols
        missingNotMade,  // missing (or no file is named) and not written: the usual protocols serve
        damagedKept,     // damaged or unreadable: the usual protocols serve, the file is as it was
        emptyKept,       // holds no protocol: likewise
    };
    Outcome outcome = Outcome::read;
    std::filesystem::path file;
    LeadProtocolArray protocols;
    std::string detail;  // the reader's or writer's own words, for the log; empty when read
};

// `usual` gives the usual protocols (the first-run set).
LeadProtocolsAtStart LoadLeadProtocolsAtStart(const std::filesystem::path& file,
                                              const std::function<LeadProtocolArray()>& usual);

// The string-table text the user is told for an outcome, formatted with the file's path; 0 when
// the file was read. Each says the file's name and, but for a file just created, that the usual
// protocols are used for this run (and that a damaged file is kept as it is).
inline constexpr unsigned kLeadProtocolsDamagedText = 2760;
inline constexpr unsigned kLeadProtocolsCreatedText = 2761;
inline constexpr unsigned kLeadProtocolsNotCreatedText = 2762;
inline constexpr unsigned kLeadProtocolsEmptyText = 2763;
unsigned LeadProtocolsStartText(LeadProtocolsAtStart::Outcome outcome);
// Replaces the file as a whole: a failed write leaves the old file intact.
void WriteLeadProtocols(const std::filesystem::path& file, const LeadProtocolArray& protocols);

}  // namespace zave::scan
