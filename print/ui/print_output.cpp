#include "zave/print/ui/print_output.h"

#include "zave/core/helpers.h"
#include "zave/log.h"
#include "zave/print/page_output.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace zave::print {

namespace {

constexpr UINT kPrintMenuCommand = 33977;
constexpr int kMenuTimerMs = 100;
constexpr unsigned kWrittenToText = 4471;  // "The pages were written to %s"
constexpr unsigned kSentToText = 4472;     // "The pages were sent to the printer %s"
constexpr unsigned kFailedText = 4473;     // "The pages could not be printed on %s."

}  // namespace

RECT UprightPageRect(const QPageSize& size)
{
    QSizeF mm = size.size(QPageSize::Millimeter);
    if (mm.width() > mm.height())
        mm.transpose();
    return {0, 0, static_cast<LONG>(mm.width() * 100), static_cast<LONG>(-mm.height() * 100)};
}

QString DefaultPdfFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("ecg-%1.pdf")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
}

bool RunQtPrintDialog(QPrinter& printer, int firstPage, int lastPage, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(firstPage, lastPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void FollowEndOfJob(PrintStudy& study, PrintHost& host, const EndPrintingAction& action)
{
    if (action.startMenuTimer) {
        PrintStudy* s = &study;
        PrintHost* h = &host;
        // The timer goes with the main window, whose host it calls.
        QObject* context = host.GetMainWindow() ? static_cast<QObject*>(host.GetMainWindow()) : QCoreApplication::instance();
        QTimer::singleShot(kMenuTimerMs, context, [s, h] {
            if (OnMenuTimer(s->GetPrintJobState().flags))
                h->SendCommand(kPrintMenuCommand);
        });
    }
    if (action.endMenuWith2)
        host.EndPrintMenu(2);
}

PrintOutcome PrintJobToPrinter(PrintStudy& study, PrintHost& host, bool previewed)
{
    PrintOutcome outcome;
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(DefaultPdfFileName());
    }
    const std::optional<bool> setupPortrait = host.ApplyPrintSetup(printer);
    host.SetPrinting(true);
    PrintJobSteps& run = host.GetPrintSteps();
    // The pages are counted on the rectangle they are drawn on: the printable area of the paper.
    // A previewed job prints as the preview shows it: planning it again would put back the
    // stage windows and beat steps the user changed there.
    RECT counted = PrintableRect(printer, setupPortrait.value_or(true));
    int total = previewed ? run.GetPageTotal() : run.Begin(counted);
    // The dialog offers the job's orientation, or the one chosen in Print Setup.
    const bool offered = setupPortrait.value_or(run.IsPortrait(1));
    printer.setPageOrientation(offered ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (!host.RunPrintDialog(printer, 1, total)) {
        // Nothing prints, but the job ends as a printed one does: the print menu it came from
        // comes back.
        const EndPrintingAction action = run.End();
        host.SetPrinting(false);
        FollowEndOfJob(study, host, action);
        return outcome;
    }
    // An orientation the user chose (in the dialog or in Print Setup) prints every page; the
    // job's own orientations only stand where the user left the offered one.
    std::optional<bool> chosenPortrait = setupPortrait;
    if (const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait; portrait != offered)
        chosenPortrait = portrait;
    // The dialog may have changed the printer or the paper, and with them the printable area.
    const RECT drawn = PrintableRect(printer, chosenPortrait.value_or(true));
    if (!previewed && (drawn.left != counted.left || drawn.top != counted.top || drawn.right != counted.right ||
                       drawn.bottom != counted.bottom)) {
        counted = drawn;
        total = run.Begin(counted);
    }
    int first = 1;
    int last = total;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, total);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : total, first, total);
    }
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
    const std::string where = pdf ? printer.outputFileName().toStdString() : printer.printerName().toStdString();
    outcome.printed = PrintPages(
        printer, first, last, [&](int page) { return chosenPortrait.value_or(run.IsPortrait(page)); },
        [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info, nullptr); }, &outcome.error, total);
    (pdf ? outcome.file : outcome.printer) = where;
    const EndPrintingAction action = run.End();
    host.SetPrinting(false);
    if (outcome.printed) {
        host.SetStatusText(FormatResourceString(pdf ? kWrittenToText : kSentToText, where.c_str()));
    } else {
        zave::log::Error("Printing on " + where + " failed: " + outcome.error);
        host.SetStatusText(FormatResourceString(kFailedText, where.c_str()));
    }
    FollowEndOfJob(study, host, action);
    return outcome;
}

}  // namespace zave::print
