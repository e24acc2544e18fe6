#pragma once
// The exercise-protocols file: the main frame's whole protocol array in the framework's archive
// format and nothing else, at the path of the setting ErgoProtocolsFileName. The array is a
// count, then each protocol as an object with its stages (see CErgoProtocol::Serialize).

#include "zave/archive.h"
#include "zave/exercise/ergo_protocol.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zave::exercise {

using ErgoProtocolArray = std::vector<std::shared_ptr<CErgoProtocol>>;

// A protocols file that could not be read or written. what() is the text to show the user; it
// names the file.
class ProtocolsFileError : public std::runtime_error {
public:
    enum class Cause {
        cannotOpen,   // missing or unreadable: message 2140 with the path
        damaged,      // not a protocols file, or one that ends early
        cannotWrite,  // could not be created or written
    };

    ProtocolsFileError(Cause cause, std::filesystem::path file, const std::string& message)
        : std::runtime_error(message), cause_(cause), file_(std::move(file))
    {
    }

    Cause GetCause() const { return cause_; }
    const std::filesystem::path& File() const { return file_; }

private:
    Cause cause_;
    std::filesystem::path file_;
};

// The setting ErgoProtocolsFileName mapped to this machine ("c:\zave\config\ErgoProtocols.dat"
// is <data root>/c/zave/config/ErgoProtocols.dat); read again at every call. Empty when the
// setting is missing.
std::filesystem::path GetErgoProtocolsFileName();

// The array as the file holds it. Loading demands a protocol for every element.
void SerializeErgoProtocols(zave::CArchive& ar, ErgoProtocolArray& protocols);

// Reads the whole file; anything but exactly one protocol array is a damaged file. The
// pre-effort and recovery stages are not added here (the main frame does that after reading).
ErgoProtocolArray ReadErgoProtocols(const std::filesystem::path& file);

// Writes the array, replacing the file as a whole: a failed write leaves the old file intact.
void WriteErgoProtocols(const std::filesystem::path& file, const ErgoProtocolArray& protocols);

// The array's bytes, as WriteErgoProtocols stores them.
std::string StoreErgoProtocols(const ErgoProtocolArray& protocols);

}  // namespace zave::exercise
