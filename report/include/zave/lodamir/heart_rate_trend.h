#pragma once
// The heart-rate trend file "c:\laudo\comunicaMeasurements.txt": a count N on the first line,
// then N heart rates in beats per minute, one per second of the test. The editor reads all N
// (lines 2 to N + 1), so no second the program wrote is lost, and draws them against time in
// minutes.

#include <QPointF>

#include <filesystem>
#include <vector>

namespace zave::report {

class TComunicaMeas {
public:
    // Reads the file. Throws ReportError "File not found" or "I/O error <n>" when it cannot be
    // opened, and "'<text>' is not a valid integer value" for a line that is not a whole
    // number or is missing.
    void ReadMeasurements(const std::filesystem::path& file);

    // N as read.
    int GetNumberMeasurements() const { return count_; }
    // Values 0 to N - 1 into positions 0 to N - 1 of the destination; nothing when N < 1.
    void GetRR(std::vector<int>& destination) const;

private:
    int count_ = 0;
    std::vector<int> values_;
};

// The points of the chart: values 1 to N - 1 at x = i / 60 minutes (the chart has never shown
// the point at x = 0); none when N < 2.
std::vector<QPointF> TrendPoints(const TComunicaMeas& trend);

}  // namespace zave::report
