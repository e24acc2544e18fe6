/*
 * Holds the dialog's texts for three languages in one static table and hands out one set by
 * language index. Entries shared by all languages come from common constants and two builders, so
 * each row spells out only what differs. The returned reference stays valid for the program's
 * life.
 */
#include "texts.h"

namespace zave::measure {

namespace {

const std::array<std::string, 11> kPointNames = {"Pi", "P", "Pf", "Qi", "Q", "R", "S", "J", "Ti", "T", "Tf"};
const std::array<std::string, 7> kWaveLabels = {"P", "Qi", "Q", "R", "S", "J", "T"};
const std::array<std::string, 3> kAxisLabels = {"P", "QRS", "T"};

std::array<std::string, 12> LeadNames(const char* first, const char* second, const char* third)
{
    // Only the first three names vary by language; the array is read by lead index.
    return {first, second, third, "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"};
}

std::array<std::string, 8> IntervalLabels(const char* segment, const char* interval)
{
    // Entries 6 and 7 are the table screen's PR segment and PR interval.
    return {"Pd", "RR", "QRSd", "QT", "Td", "QTc", segment, interval};
}

// Rows follow the language index and fields follow the PeltrixTexts member order; the seventh
// tooltip is empty.
const PeltrixTexts kTexts[kLanguageCount] = {
    {
        LeadNames("I", "II", "III"),
        kPointNames,
        IntervalLabels("PR Seg.", "PR Int."),
        kWaveLabels,
        {"QRS", "ST", "ST slope"},
        kAxisLabels,
        "HR", "x 2", "x 1/2", "bpm", "Amplitude", "Time",
        {"Accept changes and exit", "Cancel changes and exit", "Go to measurement screen",
         "Go to comparison screen", "Go to manual measurement screen",
         "Go to measurements table screen", "", "Zoom out", "Zoom in"},
    },
    {
        LeadNames("D1", "D2", "D3"),
        kPointNames,
        IntervalLabels("Seg. PR", "Int. PR"),
        kWaveLabels,
        {"QRS", "ST", "Pend. ST"},
        kAxisLabels,
        "FC", "x 2", "x 1/2", "lpm", "Amplitud", "Tiempo",
        {"Aceptar cambios y salir", "Cancelar cambios y salir", "Ir a pantalla de mediciones",
         "Ir a pantalla de comparación", "Ir a pantalla de medición manual",
         "Ir a pantalla de tabla de mediciones", "", "Alejar", "Acercar"},
    },
    {
        LeadNames("D1", "D2", "D3"),
        kPointNames,
        IntervalLabels("Seg. PR", "Int. PR"),
        kWaveLabels,
        {"QRS", "ST", "Der. ST"},
        kAxisLabels,
        "FC", "x 2", "x 1/2", "bpm", "Amplitude", "Tempo",
        {"Aceitar mudanças e sair", "Cancelar mudanças e sair", "Ir a tela de medições",
         "Ir a tela de comparações", "Ir a tela de medições manuais",
         "Ir a tela de tabela de medições", "", "Diminuir zoom", "Aumentar zoom"},
    },
};

}  // namespace

const PeltrixTexts& TextsForLanguage(int language)
{
    // An index of -1, 3 or any other value outside 0 to 2 falls back to English.
    return kTexts[language >= 0 && language < kLanguageCount ? language : 0];
}

}  // namespace zave::measure
