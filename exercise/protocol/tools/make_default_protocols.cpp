// Writes the exercise protocols a first run starts with, in the protocols file's format:
//     make_default_protocols <repository>/config/c/zave/config/ErgoProtocols.dat
// The pre-effort and recovery stages take the first-run settings, so the program runs on a
// data root of its own, seeded afresh and removed afterwards.
#include "zave/exercise/default_protocols.h"

#include "zave/paths.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_default_protocols <output file>\n";
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zave-protocols-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot create a temporary data root\n";
        return 1;
    }
    const std::filesystem::path root = pattern;
    setenv("ZAVE_HOME", root.c_str(), 1);
    int status = 0;
    try {
        zave::paths::WriteFileAtomically(argv[1], zave::exercise::DefaultErgoProtocolsBytes());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
