#pragma once
// Plain records the document keeps for the printing road: the report text sections.

#include <array>
#include <string>

// One section of the report text: 20 lines, two values and a title.
struct TLaudoSection {
    std::array<std::string, 20> lines;
    int values[2] = {0, 0};
    std::string title;
    bool operator==(const TLaudoSection&) const = default;
};

// The 18 report text sections of a study.
struct TLaudoText {
    std::array<TLaudoSection, 18> sections;
    bool operator==(const TLaudoText&) const = default;
};
