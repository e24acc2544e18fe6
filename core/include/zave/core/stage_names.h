#pragma once
// The names exercise events are recorded under, apart from the texts shown for them. A study
// file, its database rows and the print configurations hold these names as they have always
// been written (Spanish keys, or the text of the language the test ran in); every window and
// printed page shows the chosen language's text for them through StageDisplayName.

#include <string>

namespace zave::stage_names {

// Keys written into new studies.
inline constexpr const char* kBasal = "Basal";
// The basal readings by position.
inline constexpr const char* kBasalLying = "Basal Acostado";
inline constexpr const char* kBasalSeated = "Basal Sentado";
inline constexpr const char* kBasalStanding = "Basal Parado";
inline constexpr const char* kPreEffort = "Pre-Esfuerzo";
inline constexpr const char* kRecovery = "Recuperacion";
inline constexpr const char* kTrackRecovery = "Recuperacion de Pista";
inline constexpr const char* kStudyCompleted = "Estudio completado";
// The stage change and the reading that end a test.
inline constexpr const char* kTestCompleted = "Test completed";
// A ramp protocol's effort stages are "Rampa 1", "Rampa 2", ...
inline constexpr const char* kRampStagePrefix = "Rampa ";
// The shipped protocols name their effort stages "Stage 1", "Stage 2", ...
inline constexpr const char* kStagePrefix = "Stage ";

// A recovery stage: "Recuperacion" or "Recuperacion de Pista" (exact, case-sensitive).
bool IsRecovery(const std::string& name);
// The event that ends a test: "Estudio completado", "Test completed", or what earlier versions
// recorded in Spanish or Portuguese ("Prueba completada", "Teste concluído"). Whatever the
// language the study was recorded in, the same events count.
bool IsCompletion(const std::string& name);

// The ramp protocol's names: the one it runs under, and the one Start Test offers it by (and the
// print configurations are looked up by).
inline constexpr const char* kRampProtocol = "Protocolo de Rampa";
inline constexpr const char* kRampChoice = "Protocolo Rampa";

// The text shown for a protocol's name: the chosen language's name of the ramp protocol for
// either of its names, any other name as it is.
std::string ProtocolDisplayName(const std::string& name);

// The text shown for a protocol's kind: the chosen language's word for the stored kinds
// "Treadmill", "Treadmill_Rampa" and "Bicycle"; any other kind as it is.
std::string ProtocolTypeDisplayName(const std::string& type);

// The text shown for a recorded stage name: the language library's text for a known key; any
// other name (a stage the user described in a protocol) as it is.
std::string StageDisplayName(const std::string& name);

}  // namespace zave::stage_names
