// Writes the ramp tables a first run starts with into both ramp files of a folder:
//     make_default_ramp_tables <repository>/config/c/zave/config
#include "zave/exercise/default_ramp_tables.h"

#include "zave/paths.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_default_ramp_tables <output folder>\n";
        return 2;
    }
    try {
        const std::string bytes = zave::exercise::DefaultRampTablesBytes();
        const std::filesystem::path folder = argv[1];
        zave::paths::WriteFileAtomically(folder / zave::exercise::kRampFileName, bytes);
        zave::paths::WriteFileAtomically(folder / zave::exercise::kRampDefaultsFileName, bytes);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
