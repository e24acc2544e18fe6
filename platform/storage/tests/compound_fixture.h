#pragma once

#include <cstdint>
#include <string>

namespace zave::storage::testing {

// A compound file built byte by byte, as another writer lays it out: a 512-byte header, one
// FAT sector, one directory sector (root, the stream "Contents", the empty storage
// "Embedding 1") and 4096 bytes of "Contents" in eight regular sectors, byte i = i * 7 % 251.
std::string HandMadeCompoundFile();

// The bytes of "Contents" in that file.
std::string HandMadeContents();

}  // namespace zave::storage::testing
