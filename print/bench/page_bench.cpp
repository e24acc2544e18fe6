// What one printed page costs to draw: a 12-lead page with its header, stage line, traces,
// measurement boxes and footer, and a compressed ECG page of 30 strips, each as the preview
// draws it (96 dots per inch) and as a printer gets it (300). The preview turns pages without
// waiting when a page takes well under 200 ms.

#include "zave/print/page_output.h"
#include "zave/print/print_run.h"

#include "fake_study.h"
#include "temp_data_root.h"
#include "zave/resources.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using zave::print::testing::FakeStudy;

// Text needs a GUI application; the benchmark runs without a display.
void EnsureApplication()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "print_bench";
        static char* argv[] = {name, nullptr};
        auto* application = new QGuiApplication(argc, argv);
        zave::resources::SetResourceLibrary(zave::resources::LoadLanguageLibrary("ZAVE-Eng").library);
        return application;
    }();
    (void)app;
}

// Ten minutes of a beat every 800 ms in every lead, each beat measured.
FakeStudy& Study()
{
    static FakeStudy study = [] {
        FakeStudy s;
        constexpr unsigned kFrames = 600000;
        s.words.resize(static_cast<size_t>(kFrames) * 16);
        for (unsigned f = 0; f < kFrames; ++f) {
            const double t = double(f % 800);
            for (int lead = 0; lead < 16; ++lead) {
                const double r = 900 + 40 * lead;
                const double v = r * std::exp(-std::pow((t - 400) / 12, 2)) + 200 * std::exp(-std::pow((t - 640) / 45, 2)) +
                                 80 * std::exp(-std::pow((t - 240) / 30, 2));
                s.words[static_cast<size_t>(f) * 16 + static_cast<size_t>(lead)] = static_cast<SHORT>(1024 + std::lround(v));
            }
        }
        for (DWORD r = 1200; r < kFrames; r += 800)
            s.AddBeat(r, r - 800);
        s.started = true;
        s.currentPosition = 240000;
        s.testTime = kFrames;
        s.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 1, 0, 1);
        s.patient = zave::print::testing::Patient("Ana", "Souza");
        s.interpretation = "Sinus rhythm, no ST changes.";
        s.lineWidth = 10;
        return s;
    }();
    return study;
}

void RenderJobPage(benchmark::State& state, zave::print::PrintJobFlags flags, bool portrait)
{
    EnsureApplication();
    static zave::testing::TempDataRoot root;
    FakeStudy& study = Study();
    study.job.flags = flags;
    zave::print::PrintRun run(study);
    run.Begin(RECT{0, 0, 21000, -29700});
    const int dpi = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const QImage page = zave::print::RenderPage(QPageSize(QPageSize::A4), portrait, dpi, 1, run.GetPageTotal(),
                                                    [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info); });
        benchmark::DoNotOptimize(page.constBits());
    }
}

void BM_TwelveLeadPage(benchmark::State& state)
{
    RenderJobPage(state, {.PrintCurrentEcgJob = true, .PrintByComposer = true}, false);
}
BENCHMARK(BM_TwelveLeadPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CompressedPage(benchmark::State& state)
{
    RenderJobPage(state, {.PrintCompressedJob = true, .PrintByComposer = true}, true);
}
BENCHMARK(BM_CompressedPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
