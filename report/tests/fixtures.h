#pragma once
// A private set of editor paths for the report editor's tests.

#include "exchange_fixtures.h"
#include "zave/lodamir/stress_report.h"

#include "zave/testing/temp_data_root.h"

#include <filesystem>
#include <string>

namespace zave::report::fixtures {

// Editor paths inside a folder of the test's own.
struct EditorFolder {
    zave::testing::TempDir dir;
    ReportPaths paths{
        dir.path() / "laudo",
        dir.path() / "laudo" / "comunica.dat",
        dir.path() / "laudo" / "comunicaMeasurements.txt",
        dir.path() / "laudo" / "DB",
        dir.path() / "laudo" / "Config" / "Config.txt",
        dir.path() / "laudo" / "Laudo.sqlite",
    };

    void WriteExchange(const std::string& bytes) const { WriteBytes(paths.exchange, bytes); }
    void WriteTrend(const std::string& bytes) const { WriteBytes(paths.trend, bytes); }
    std::filesystem::path Findings(const std::string& id) const { return paths.findingsFolder / (id + ".txt"); }
};

}  // namespace zave::report::fixtures
