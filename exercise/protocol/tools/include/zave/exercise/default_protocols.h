#pragma once
// The exercise protocols a first run starts with: Bruce, modified Bruce, Naughton and Ellestad
// on the treadmill, and a bicycle protocol in 25 W steps, each with its pre-effort and
// recovery stage as the settings of a first run give them.

#include "zave/exercise/protocols_file.h"

#include <string>

namespace zave::exercise {

// Reads the pre-effort and recovery settings, so the data root must hold the first-run ones.
ErgoProtocolArray BuildDefaultErgoProtocols();

// The bytes of the shipped protocols file.
std::string DefaultErgoProtocolsBytes();

}  // namespace zave::exercise
