#pragma once
// A page of a print run drawn on a recorder, as the printer's device context takes it.

#include "zave/draw/recorder.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_run.h"

namespace document_test {

// Draws page `page` of the `pages` the run began with.
inline void PrintPageOn(zave::draw::Recorder& recorder, zave::print::PrintRun& run, int page = 1, int pages = 1)
{
    CDC dc(recorder);
    CPrintInfo info;
    info.SetMaxPage(UINT(pages));
    info.m_nCurPage = UINT(page);
    zave::print::PreparePrintingDC(dc, info);
    run.PrintPage(dc, info);
}

}  // namespace document_test
