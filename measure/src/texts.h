#pragma once
// The dialog's own texts in English, Spanish and Portuguese (UTF-8), chosen by the language
// index the program passes; the library carries them itself, whatever language library the
// program has loaded.

#include <array>
#include <string>

namespace zave::measure {

inline constexpr int kLanguageCount = 3;

// Tooltip ids of the dialog's buttons: accept, cancel, the four screens, print, zoom out, zoom in.
inline constexpr int kFirstTooltipId = 20000;
inline constexpr int kTooltipCount = 9;

struct PeltrixTexts {
    std::array<std::string, 12> leadNames;
    std::array<std::string, 11> pointNames;      // Pi to Tf
    std::array<std::string, 8> intervalLabels;   // Pd, RR, QRSd, QT, Td, QTc, PR Seg., PR Int.
    std::array<std::string, 7> waveLabels;       // P, Qi, Q, R, S, J, T
    std::array<std::string, 3> stLabels;         // QRS, ST, ST slope
    std::array<std::string, 3> axisLabels;       // P, QRS, T
    std::string heartRateCaption;
    std::string gainDouble;
    std::string gainHalf;
    std::string heartRateUnit;
    std::string amplitudeCheck;
    std::string timeCheck;
    std::array<std::string, kTooltipCount> tooltips;  // ids 20000 to 20008
};

// The texts of language 0 (English), 1 (Spanish) or 2 (Portuguese); English for any other.
const PeltrixTexts& TextsForLanguage(int language);

}  // namespace zave::measure
