#pragma once
// The study as printing sees it: what the study document provides to the print formats, the
// configuration names and the page composer, and the print job it keeps for them.

#include "zave/core/print_format.h"
#include "zave/print/print_job.h"

#include <ctime>
#include <optional>
#include <string>

namespace zave::print {

class PrintStudy {
public:
    virtual ~PrintStudy() = default;

    // Opened from the database; Start Test has completed; acquisition runs.
    virtual bool IsStoredStudy() const = 0;
    virtual bool IsTestStarted() const = 0;
    virtual bool IsScanning() const = 0;

    // The two formats the document holds for the whole run; asked for at the moment a page is
    // drawn, so a changed format shows on the next page.
    virtual const CPrintFormat& GetNormalPrintFormat() const = 0;
    virtual const CPrintFormat& GetFlashPrintFormat() const = 0;

    virtual TPrintJobState& GetPrintJobState() = 0;

    // The registry values LastUsedConfigPrint and LastUsedProtocol of the settings key.
    virtual std::string GetLastUsedConfigPrint() const = 0;
    virtual void SetLastUsedConfigPrint(const std::string& name) = 0;
    virtual std::string GetLastUsedProtocol() const = 0;
    virtual void SetLastUsedProtocol(const std::string& name) = 0;

    // The review channel protocol's filter caption ("B-%sHz L:%s M:%s") at a sample.
    virtual std::string GetFilterCaption(unsigned int sample) const = 0;
    // Where the printed window starts: the displayed samples - 10000 (not below 0) in the
    // last-seconds print mode, else the current position.
    virtual unsigned int GetPrintStartSample() const = 0;
    // The study's date and time, nothing when it is not valid.
    virtual std::optional<std::tm> GetStudyDateTime() const = 0;
};

}  // namespace zave::print
