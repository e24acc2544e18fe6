#pragma once
// Loading a study's signal files into one block. Every file is opened and its length word
// checked against the file's size before anything is read, so the frames of all files take
// one block of their final size; each file is then read once, straight into its place in that
// block. A compact file is read into the second half of its place and widened to full frames
// where it lies, front to back: a frame is written only over bytes already widened. A file
// whose row recorded its length and checksum must match both: its size is checked when it is
// added, its checksum as it is read.

#include "zave/database/signal_files.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace signal_file {

// A file that does not hold what its row and length word promise; the text says why.
struct ReadError {
    QString text;
};

class StudySignalLoad {
public:
    // compact: files of 16-byte frames widened to 32; else full frames taken as they are.
    explicit StudySignalLoad(bool compact);
    ~StudySignalLoad();
    StudySignalLoad(const StudySignalLoad&) = delete;
    StudySignalLoad& operator=(const StudySignalLoad&) = delete;

    // Opens the file a row names and reads its length word; false when it cannot be opened.
    // Throws ReadError when the file is shorter than its length word says or has none, when
    // its size is not the one `recorded`, or when the study would grow past what one load can
    // hand over.
    bool AddFile(const std::filesystem::path& path, const QString& name,
                 const std::optional<Check>& recorded = std::nullopt);
    // The length word of the file added last.
    std::uint32_t LastLength() const { return files_.empty() ? 0 : files_.back().length; }
    // Bytes of the block: full frames of compact files, whole lengths of full-frame files.
    std::uint64_t TotalBytes() const { return total_; }

    // Reads every file into `block`, TotalBytes() bytes, each after the one added before it,
    // several files at a time on threads of its own; `read` (when set) is told on this thread
    // the bytes of the block filled so far after each file, in the files' order. Throws
    // ReadError (of the first such file in that order) when a file cannot be read to its end
    // or its checksum is not the one recorded; no thread writes into the block after it
    // returns or throws.
    void ReadInto(unsigned char* block, const std::function<void(std::uint64_t filled)>& read = {});

private:
    struct File {
        QString name;
        int fd = -1;
        std::uint32_t length = 0;  // the length word
        std::uint64_t stored = 0;  // bytes after the length word that are read
        std::uint64_t offset = 0;  // where the file's bytes go in the block
        std::uint64_t added = 0;   // bytes the file takes in the block
        std::optional<Check> recorded;
        unsigned char word[4] = {};  // the length word as it is in the file
    };

    // Reads, checks and widens one file into its place; the error when it fails.
    std::optional<ReadError> ReadFile(const File& file, unsigned char* block) const;

    const bool compact_;
    std::vector<File> files_;
    std::uint64_t total_ = 0;
};

}  // namespace signal_file
