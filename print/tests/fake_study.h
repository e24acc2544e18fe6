/*
 * Implements PrintStudy with public fields. Each override returns or stores its matching field, so
 * a test sets a study's state by assignment and reads back what print code set. GetPrintJobState
 * returns a reference to job, so code under test changes it in place. GetFilterCaption records the
 * sample it was asked for.
 */
#pragma once
// A study for the print tests: every answer is a field the test sets.

#include "zave/print/print_study.h"

namespace zave::print::testing {

class FakeStudy : public PrintStudy {
public:
    bool stored = false;
    bool started = false;
    bool scanning = false;
    CPrintFormat normal;
    CPrintFormat flash;
    TPrintJobState job;
    std::string lastConfig;
    std::string lastProtocol;
    std::string filterCaption = "B-0.15Hz L:60 M:Off";
    unsigned int printStart = 0;
    std::optional<std::tm> studyDate;
    // ~0u means the caption was never asked for; any sample passed in replaces it. It is mutable
    // because the getter is const.
    mutable unsigned int captionAskedAt = ~0u;

    bool IsStoredStudy() const override { return stored; }
    bool IsTestStarted() const override { return started; }
    bool IsScanning() const override { return scanning; }
    const CPrintFormat& GetNormalPrintFormat() const override { return normal; }
    const CPrintFormat& GetFlashPrintFormat() const override { return flash; }
    TPrintJobState& GetPrintJobState() override { return job; }
    std::string GetLastUsedConfigPrint() const override { return lastConfig; }
    void SetLastUsedConfigPrint(const std::string& name) override { lastConfig = name; }
    std::string GetLastUsedProtocol() const override { return lastProtocol; }
    void SetLastUsedProtocol(const std::string& name) override { lastProtocol = name; }
    std::string GetFilterCaption(unsigned int sample) const override
    {
        captionAskedAt = sample;
        return filterCaption;
    }
    unsigned int GetPrintStartSample() const override { return printStart; }
    std::optional<std::tm> GetStudyDateTime() const override { return studyDate; }
};

// A date as the footers print it.
inline std::tm MakeTime(int year, int month, int day, int hour, int minute)
{
    // tm_year counts from 1900 and tm_mon from 0. The value-initialised fields stay 0, so seconds
    // are always 0.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

}  // namespace zave::print::testing
