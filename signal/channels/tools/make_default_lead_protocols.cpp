// Writes the lead protocols a first run starts with, in the lead protocols file's format:
//     make_default_lead_protocols <repository>/config/c/zave/config/Protocols.dat
#include "zave/signal/default_lead_protocols.h"

#include "zave/paths.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_default_lead_protocols <output file>\n";
        return 2;
    }
    try {
        zave::paths::WriteFileAtomically(argv[1], zave::scan::DefaultLeadProtocolsBytes());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
