#pragma once
// The editor's INI files (exchange file, findings file, print-flag file) with the rules of the
// Windows profile functions: section and key names match without regard to case, the first
// section and the first key of a name win, a value is read without its surrounding blanks
// or one pair of quotation marks and at most 2047 characters long, and a written key replaces
// the key of the same name where it stands or is appended to its section. The text handed in
// and out is Unicode; the file is kept in the encoding it came in. That is Windows-1252, unless
// it begins with the UTF-8 byte-order mark, as text editors of other systems write it: then it
// is UTF-8, the lines written go in UTF-8, and a line that does not read as UTF-8 (one a program
// wrote into it in Windows-1252) reads as Windows-1252. Written after a change, a file keeps its
// mark, if it had one, and the bytes of every line not written.

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::report {

class CProfileFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;
    // Larger files are refused rather than read whole: no profile of the editor comes near it.
    static constexpr std::uintmax_t kMaxFileSize = 16u << 20;

    explicit CProfileFile(std::filesystem::path file);

    // Reads the file. A missing file is an empty profile, as the Windows functions see it
    // (Exists() then answers false); a file that exists but cannot be read, or is too large,
    // gives false and a message.
    bool Load(QString* error = nullptr);

    // Reads the profile from bytes as Load reads a file's (Exists() then answers true); false
    // for more than kMaxFileSize bytes.
    bool LoadBytes(std::string_view bytes);

    // Whether the profile in memory reads otherwise than what was loaded: a write that changed
    // a line. A file is written over only when it did.
    bool Changed() const { return lines_ != loaded_; }

    const std::filesystem::path& Path() const { return file_; }
    bool Exists() const { return exists_; }

    std::optional<QString> Find(std::string_view section, std::string_view key) const;
    QString ReadString(std::string_view section, std::string_view key, const QString& fallback = {}) const;
    // The value as a decimal whole number, the fallback when it is missing or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    bool HasSection(std::string_view section) const;
    // Lines of the section that hold a key (a "=" sign).
    int KeyCount(std::string_view section) const;
    // Lines that are not blank, in any section or before the first.
    int ContentLineCount() const;

    // Changes the profile in memory; UpdateFile writes it. Line breaks inside a value become
    // blanks so a value can never start a line of its own.
    void WriteString(std::string_view section, std::string_view key, const QString& value);

    // Writes the whole profile atomically, lines ended by CR LF, creating the folder when it is
    // missing. Throws ReportError "Unable to write to <file>" when that fails.
    void UpdateFile() const;

    // The file's bytes as UpdateFile writes them.
    std::string Bytes() const;

    // A value as a reader of this file gets it back once WriteString has written it.
    QString ReadBack(const QString& value) const;

private:
    struct Range {
        std::size_t header;  // index of the section line
        std::size_t end;     // one past its last line
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;

    std::filesystem::path file_;
    std::vector<std::string> lines_;   // bytes in the file's encoding, without line ends
    std::vector<std::string> loaded_;  // the lines as they were loaded
    bool exists_ = false;
    bool mark_ = false;  // the file began with the UTF-8 byte-order mark: its text is UTF-8
};

}  // namespace zave::report
