#pragma once
// The heart-rate trend file "c:\laudo\comunicaMeasurements.txt": a count N on the first line,
// then one heart rate in beats per minute per second of the test. The editor reads lines 2 to
// N and draws them against time in minutes.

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

    // N as read, not N - 1.
    int GetNumberMeasurements() const { return count_; }
    // Values 0 to N - 2 into positions 0 to N - 2 of the destination; nothing when N < 2.
    void GetRR(std::vector<int>& destination) const;

private:
    int count_ = 0;
    std::vector<int> values_;
};

// The points of the chart: values 1 to N - 2 at x = i / 60 minutes; none when N < 3.
std::vector<QPointF> TrendPoints(const TComunicaMeas& trend);

}  // namespace zave::report
