#pragma once
// The lead protocols a first run starts with: the usual 12-lead set and the orthogonal X, Y, Z
// set of the late-potential recordings, each with the 16 channels a screen holds.

#include "zave/signal/lead_protocol.h"

#include <string>

namespace zave::scan {

LeadProtocolArray BuildDefaultLeadProtocols();

// The bytes of the shipped lead protocols file.
std::string DefaultLeadProtocolsBytes();

}  // namespace zave::scan
