#pragma once
// Printing a job on paper: the print dialog on the printer (with no printer installed, its PDF
// file output), every page in its own orientation, the end of the job with its follow-up, and
// the status bar naming where the pages went.

#include "zave/print/print_run.h"
#include "zave/print/ui/print_host.h"

#include <QPageSize>
#include <QString>

#include <string>

class QPrinter;
class QWidget;

namespace zave::print {

struct PrintOutcome {
    bool printed = false;
    std::string file;     // the PDF file written, when the output was one
    std::string printer;  // the printer's name otherwise
    std::string error;    // why nothing (or not everything) was printed
};

// Prints the job the study's flags choose, planned afresh; a `previewed` job (the one the
// preview began and shows) prints as it stands. The job ends as the print loop ends it (the
// print menu may come back), also when the print dialog is cancelled and nothing prints.
PrintOutcome PrintJobToPrinter(PrintStudy& study, PrintHost& host, bool previewed = false);

// What follows the end of a job: the print menu comes back 100 ms later for a job that came
// from it, and an open print menu ends after a job that did not.
void FollowEndOfJob(PrintStudy& study, PrintHost& host, const EndPrintingAction& action);

// Qt's print dialog for the pages, over the window; true when the user prints.
bool RunQtPrintDialog(QPrinter& printer, int firstPage, int lastPage, QWidget* parent);

// Where a PDF goes when no printer is installed: the user's documents folder.
QString DefaultPdfFileName();

// The printable rectangle of an upright page of this size, in printing units (0.01 mm).
RECT UprightPageRect(const QPageSize& size);

}  // namespace zave::print
