#pragma once
// Compound files (structured storage): a root storage that holds named streams and
// sub-storages, each sub-storage holding more of the same. A compound file is either created
// and written, or opened and read; it is never changed in place. A created file replaces the
// file on disk only when it is committed, so a failed save leaves the old file as it was.
//
// Every failure (a file that is not a compound file, a damaged one, a refused name, a write
// that cannot be done) throws zave::storage::Error with a message for the user or the log.
// One thread at a time may use a file and the streams and storages taken from it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zave::storage {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format allows names of at most 31 UTF-16 characters; names compare without regard
// to case, so "contents" and "Contents" cannot stand in one storage.
constexpr std::size_t kMaxNameLength = 31;

enum class EntryKind { Stream, Storage };

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::Stream;
    std::uint64_t size = 0;  // bytes of a stream; 0 for a storage
};

enum class SeekOrigin { Begin, Current, End };

namespace detail {
struct FileState;
struct Node;
}  // namespace detail

// A stream of bytes inside a compound file. A stream of a created file is written front to
// back; a stream of an opened file is read and may seek. Streams of any size are read and
// written in pieces: nothing holds a whole large stream in memory.
class Stream {
public:
    Stream();
    ~Stream();
    Stream(Stream&&) noexcept;
    Stream& operator=(Stream&&) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to count bytes into buffer and returns how many were read: fewer than asked
    // only at the end of the stream, 0 there.
    std::size_t Read(void* buffer, std::size_t count);
    // Appends count bytes.
    void Write(const void* bytes, std::size_t count);
    // Moves the read position and returns it; only for streams being read.
    std::uint64_t Seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::Begin);
    std::uint64_t Tell() const;
    std::uint64_t Size() const;
    // Ends writing the stream; another stream of the file can then be created. Committing
    // the file closes a stream still open. For a stream being read it only lets it go.
    void Close();

    bool IsOpen() const;
    const std::string& Name() const;

private:
    friend class Storage;
    explicit Stream(std::shared_ptr<detail::Node> node);
    std::shared_ptr<detail::Node> node_;
};

// A storage: the root of a compound file or one of its sub-storages.
class Storage {
public:
    Storage();
    ~Storage();
    Storage(Storage&&) noexcept;
    Storage& operator=(Storage&&) noexcept;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // The streams and storages directly inside, in the file's order (for a created file:
    // in the order they were created).
    std::vector<Entry> Entries() const;
    std::optional<Entry> Find(std::string_view name) const;

    // Reading an opened file. A missing name, or one of the other kind, throws.
    Stream OpenStream(std::string_view name) const;
    Storage OpenStorage(std::string_view name) const;

    // Writing a created file. A name that is empty, longer than kMaxNameLength, holds one
    // of / \ : ! or is already used in this storage throws; so does a second stream while
    // one of the same file is still open for writing (they would share the disk space).
    Stream CreateStream(std::string_view name);
    Storage CreateStorage(std::string_view name);

    bool IsOpen() const;
    const std::string& Name() const;

private:
    friend class Stream;
    friend class CompoundFile;
    explicit Storage(std::shared_ptr<detail::Node> node);
    std::shared_ptr<detail::Node> node_;
};

class CompoundFile {
public:
    CompoundFile();
    // A created file that was not committed is discarded: the file on disk stays as it was.
    ~CompoundFile();
    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // Starts a new compound file that will replace `file` when committed.
    static CompoundFile Create(const std::filesystem::path& file);
    // Opens an existing compound file for reading.
    static CompoundFile Open(const std::filesystem::path& file);

    Storage Root() const;
    bool IsWriting() const;

    // Created file only: closes every stream and storage still open, writes the file's
    // directory and puts the file in place (written beside the old one, then renamed). When
    // anything failed, it throws and the file on disk stays as it was.
    void Commit();
    // Lets the file go; a created file that was not committed is discarded.
    void Close();

    // After Commit or Close, streams and storages taken from the file throw on use.

private:
    std::shared_ptr<detail::FileState> file_;
};

}  // namespace zave::storage
