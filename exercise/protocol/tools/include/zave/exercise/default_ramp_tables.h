#pragma once
// The ramp tables a first run starts with, in both ramp files: five age bands a table (1 to 19,
// 20 to 39, 40 to 54, 55 to 69 and 70 to 100 years) over a 10-minute ramp with five blood-
// pressure steps, and the row after them that no test picks.

#include "zave/exercise/ramp_file.h"

#include <string>

namespace zave::exercise {

void BuildDefaultRampTables(RampTable& men, RampTable& women);

// The bytes of the shipped "ProtoloRampa" and "ProtoloRampaDefault".
std::string DefaultRampTablesBytes();

}  // namespace zave::exercise
