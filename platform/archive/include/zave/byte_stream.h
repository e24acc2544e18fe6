#pragma once
// The byte streams an archive reads from or writes to: any source of bytes (a compound-file
// stream, a file, the clipboard's memory) implements ByteStream.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zave {

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Reads up to `size` bytes into `data`; returns how many were read, 0 only at the end.
    // Throws on an I/O error.
    virtual std::size_t Read(void* data, std::size_t size) = 0;

    // Writes all `size` bytes or throws.
    virtual void Write(const void* data, std::size_t size) = 0;

    // The number of bytes left to read, when the stream knows it. An archive then rejects a
    // count or a length that the rest of the stream cannot hold before it allocates anything.
    virtual std::optional<std::uint64_t> RemainingSize() const { return std::nullopt; }
};

// Bytes in memory: writes append, reads start at the beginning and move forward.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(void* data, std::size_t size) override;
    void Write(const void* data, std::size_t size) override;
    std::optional<std::uint64_t> RemainingSize() const override { return bytes_.size() - readPos_; }

    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes() { readPos_ = 0; return std::move(bytes_); }

private:
    std::string bytes_;
    std::size_t readPos_ = 0;
};

// A file on disk. Opening or I/O failures throw std::system_error naming the file.
class FileStream : public ByteStream {
public:
    enum class Mode {
        read,    // an existing file, from its start
        create,  // created, or emptied when it exists
        append,  // created when missing, otherwise kept; every write goes to the end
    };

    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t Read(void* data, std::size_t size) override;
    void Write(const void* data, std::size_t size) override;
    std::optional<std::uint64_t> RemainingSize() const override;

    // Closes the file, reporting an error that closing reveals; the destructor closes silently.
    void Close();

private:
    [[noreturn]] void Fail(std::string_view what) const;

    std::filesystem::path path_;
    int fd_ = -1;
    bool sizeKnown_ = false;      // a regular file opened for reading
    std::uint64_t size_ = 0;      // its size at opening
    std::uint64_t position_ = 0;  // bytes read so far
};

}  // namespace zave
