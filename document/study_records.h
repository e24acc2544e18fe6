#pragma once
// Plain records the document keeps for the printing road: the report text sections and the
// per-stage tables of a test report.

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

// The per-stage tables of a test report: 8 tables of 25 stage rows by 12 columns. Most cells
// hold numbers; columns 0 and 8 hold texts.
struct TStageTables {
    static constexpr int kTables = 8;
    static constexpr int kRows = 25;
    static constexpr int kColumns = 12;
    struct Cell {
        int value = 0;
        std::string text;
        bool operator==(const Cell&) const = default;
    };
    std::array<std::array<std::array<Cell, kColumns>, kRows>, kTables> cells{};

    Cell& At(int table, int row, int column) { return cells.at(table).at(row).at(column); }
    const Cell& At(int table, int row, int column) const { return cells.at(table).at(row).at(column); }
    bool operator==(const TStageTables&) const = default;
};
