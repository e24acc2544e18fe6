/*
 * Builds in memory a version-3 compound file with 512-byte sectors, putting each header field, FAT
 * entry and directory entry at its byte offset in a zero-filled buffer, so every field left
 * unwritten reads as zero. Put16, Put32 and PutDirEntry write the values little-endian.
 * HandMadeContents gives the stream bytes that are copied into sectors 2 to 9 and that tests
 * compare against.
 */
#include "compound_fixture.h"

#include <cstring>

namespace zave::storage::testing {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;  // also "no sibling" in the directory
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::size_t kSector = 512;

void Put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct DirEntry {
    const char* name;
    std::uint8_t type;  // 1 storage, 2 stream, 5 root
    std::uint32_t left, right, child, start, size;
};

void PutDirEntry(std::string& bytes, std::size_t at, const DirEntry& e)
{
    const std::size_t length = std::strlen(e.name);
    for (std::size_t i = 0; i < length; ++i)
        Put16(bytes, at + 2 * i, static_cast<std::uint8_t>(e.name[i]));
    // Length in bytes including the terminating zero unit: "Contents" gives 2 * 9 = 18.
    Put16(bytes, at + 64, static_cast<std::uint16_t>(2 * (length + 1)));
    bytes[at + 66] = static_cast<char>(e.type);
    bytes[at + 67] = 1;  // black
    Put32(bytes, at + 68, e.left);
    Put32(bytes, at + 72, e.right);
    Put32(bytes, at + 76, e.child);
    Put32(bytes, at + 116, e.start);
    Put32(bytes, at + 120, e.size);
}

}  // namespace

std::string HandMadeContents()
{
    std::string contents(4096, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7 % 251);
    return contents;
}

std::string HandMadeCompoundFile()
{
    // Sector n lies at 512 * (n + 1): 0 is the FAT, 1 the directory, 2..9 "Contents".
    std::string bytes(kSector * 11, '\0');
    const unsigned char magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(bytes.data(), magic, sizeof magic);
    Put16(bytes, 24, 0x003E);  // minor version
    Put16(bytes, 26, 0x0003);  // major version 3: 512-byte sectors
    Put16(bytes, 28, 0xFFFE);  // little-endian
    Put16(bytes, 30, 9);       // sector shift
    Put16(bytes, 32, 6);       // mini sector shift
    Put32(bytes, 44, 1);       // FAT sectors
    Put32(bytes, 48, 1);       // first directory sector
    Put32(bytes, 56, 4096);    // mini stream cut-off
    // Offsets 60 and 68 start the mini FAT and DIFAT chains; end of chain says the file has
    // neither.
    Put32(bytes, 60, kEndOfChain);
    Put32(bytes, 68, kEndOfChain);
    // The header's 109 DIFAT slots list the FAT sectors: the first names sector 0, the rest are
    // free.
    Put32(bytes, 76, 0);  // the one FAT sector
    for (std::size_t i = 1; i < 109; ++i)
        Put32(bytes, 76 + 4 * i, kFree);

    const std::size_t fat = kSector;
    for (std::size_t i = 0; i < kSector / 4; ++i)
        Put32(bytes, fat + 4 * i, kFree);
    Put32(bytes, fat + 0, kFatSector);
    Put32(bytes, fat + 4, kEndOfChain);
    // Chain of "Contents": 2 -> 3 -> ... -> 9 -> end, eight sectors of 512 = 4096 bytes.
    for (std::uint32_t s = 2; s < 9; ++s)
        Put32(bytes, fat + 4 * s, s + 1);
    Put32(bytes, fat + 4 * 9, kEndOfChain);

    const std::size_t dir = 2 * kSector;
    // Child 1 makes "Contents" the top of the root's sibling tree; end of chain as start with size
    // 0 means there is no mini stream.
    PutDirEntry(bytes, dir + 0, {"Root Entry", 5, kFree, kFree, 1, kEndOfChain, 0});
    // Siblings sort by name length first: "Contents" < "Embedding 1".
    PutDirEntry(bytes, dir + 128, {"Contents", 2, kFree, 2, kFree, 2, 4096});
    PutDirEntry(bytes, dir + 256, {"Embedding 1", 1, kFree, kFree, kFree, 0, 0});
    // Left at zero, these links would point at entry 0, the root.
    for (std::size_t field : {68, 72, 76})  // the unused fourth entry links nowhere
        Put32(bytes, dir + 384 + field, kFree);

    const std::string contents = HandMadeContents();
    std::memcpy(bytes.data() + 3 * kSector, contents.data(), contents.size());
    return bytes;
}

}  // namespace zave::storage::testing
