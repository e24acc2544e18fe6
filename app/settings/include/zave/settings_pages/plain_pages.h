#pragma once
// The rules of the Configuration dialog's plain pages: Filter, Alarms, Pat/Op, Units, Ergo and
// Basal. Each page loads its fields from the document and the settings key, checks what the
// user typed, and saves only what changed, so OK on an untouched dialog writes nothing.

#include "zave/settings_pages/typed_values.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class CMervaneDoc;

namespace zave::settings_pages {

// A value of the settings key as a page found it.
struct StoredText {
    bool present = false;
    std::string text;
};

// The line filter's mains frequency: radio buttons 1192 "50 Hz", 1193 "60 Hz", 1194 "Auto".
class FilterPage {
public:
    static constexpr int kButtons[3] = {1192, 1193, 1194};
    // The button of the document's value (1, 2 or 3; any other checks the first).
    static int Load(const CMervaneDoc& document);
    // The checked button (0 for none) becomes the document's value and LineFilterDefault.
    static void Save(CMervaneDoc& document, int checkedButton, int loadedButton);
};

// The eight alarm limits in the order of the page's fields.
class AlarmsPage {
public:
    struct Field {
        int control;
        const char* value;
    };
    static constexpr std::array<Field, 8> kFields = {{{1229, "AlarmTachy"},
                                                      {1230, "AlarmBrady"},
                                                      {1395, "AlarmSist"},
                                                      {1396, "AlarmDiast"},
                                                      {1424, "AlarmSistIncre"},
                                                      {1423, "AlarmSistDecre"},
                                                      {1425, "AlarmDiastIncre"},
                                                      {1426, "AlarmDiastDecre"}}};
    // Beats a minute and mmHg alike.
    static constexpr long kMaximum = 300;
    using Texts = std::array<std::string, 8>;

    // Each value with "%d"; an absent one shows empty.
    static Texts Load(CMervaneDoc& document);
    // An empty field counts as 0; anything but a whole number from 0 to 300 is refused.
    static std::optional<Refusal> Check(const Texts& texts, const LabelOf& labelOf);
    // Writes the changed values, then the document takes the heart-rate limits again.
    static void Save(CMervaneDoc& document, const Texts& texts, const Texts& loaded);
};

// Patient and operator identification.
class ActorsPage {
public:
    static constexpr int kPrefixLength = 15;
    struct Fields {
        bool autoGenerate = false;
        bool nameOrder = false;
        std::string patientPrefix;
        std::string operatorPrefix;
        bool operator==(const Fields&) const = default;
    };
    static Fields Load(CMervaneDoc& document);
    // Prefixes longer than 15 characters are cut; the values that changed are written.
    static void Save(CMervaneDoc& document, const Fields& fields, const Fields& loaded);
};

// The preferred units: km/h, W and METs, or mi/h, kgm/min and ml/min*kg.
class UnitsPage {
public:
    struct Fields {
        bool kmh = true;
        bool watts = true;
        bool mets = true;
        bool operator==(const Fields&) const = default;
    };
    static Fields Load(const CMervaneDoc& document);
    static void Save(CMervaneDoc& document, const Fields& fields);
};

// The test's preferences and the exercise devices.
class ErgoPage {
public:
    static constexpr int kIndia = 5;
    static constexpr int kDigistress = 3;
    static constexpr unsigned kReportPhrasesOn = 2611;
    static constexpr unsigned kReportPhrasesOff = 2610;
    struct Fields {
        bool askNextStage = false;
        bool autoNextStage = false;
        bool autoPrint = false;
        bool reportPhrases = false;
        int treadmill = 0;
        int ergometer = 0;
        bool operator==(const Fields&) const = default;
    };
    // The treadmill list: its index is the driver number; the ergometer list likewise.
    static std::vector<std::string> TreadmillNames();
    static std::vector<std::string> ErgometerNames();
    static Fields Load(const CMervaneDoc& document);
    // The document takes the six values. True when the chosen treadmill runs on the port of
    // the port dialog and the user chose a treadmill in the list: the dialog is shown then.
    static bool Save(CMervaneDoc& document, const Fields& fields, bool treadmillChosen);
};

// The basal positions a test asks pressures for.
class BasalPage {
public:
    struct Fields {
        bool lying = true;
        bool sitting = true;
        bool standing = true;
        bool operator==(const Fields&) const = default;
    };
    static Fields Load(const CMervaneDoc& document);
    static void Save(CMervaneDoc& document, const Fields& fields);
};

// Reading and writing one value of the settings key through the document.
StoredText ReadSettingText(CMervaneDoc& document, const char* name);
std::optional<unsigned long> ReadSettingNumber(CMervaneDoc& document, const char* name);
void WriteSetting(CMervaneDoc& document, const char* name, unsigned long value);
void WriteSetting(CMervaneDoc& document, const char* name, const std::string& text);

}  // namespace zave::settings_pages
