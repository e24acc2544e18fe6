// What one printed page costs to draw, as the preview draws it (96 dots per inch) and as a
// printer gets it (300): a 12-lead page with its header, stage line, traces, measurement boxes
// and footer; a compressed ECG page of 30 strips; a stage's 12-lead page; a measurement-table
// page with the measurement dialog's picture; the two report text pages; a results page with
// its thirteen charts. The preview turns pages without waiting when a page takes well under
// 200 ms. Then a whole job of fourteen results pages, begun and drawn (goal under 3 s), and one
// computation of an hour's trends, which that job makes once.

#include "zave/print/config_print.h"
#include "zave/print/page_output.h"
#include "zave/print/preview_bars.h"
#include "zave/print/print_run.h"

#include "zave/testing/print/fake_study.h"
#include "zave/testing/temp_data_root.h"
#include "zave/resources.h"

#include <QGuiApplication>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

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

zave::testing::TempDataRoot& DataRoot()
{
    static zave::testing::TempDataRoot root;
    return root;
}

void RenderJobPage(benchmark::State& state, zave::print::PrintJobFlags flags, bool portrait)
{
    EnsureApplication();
    DataRoot();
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

// The study of the job pages: the ten minutes above as a finished test of four stages, with a
// findings report in every section, the measurement dialog's picture, and the trends of an
// hour of measured beats computed for real each time they are asked for.
class JobStudy : public FakeStudy {
public:
    explicit JobStudy(const FakeStudy& signal) : FakeStudy(signal) {}
    std::shared_ptr<const CErgoTendencies> ComputePrintTendencies() const override
    {
        ++tendenciesComputed;
        auto trends = std::make_shared<CErgoTendencies>();
        trends->Compute(HourOfBeats());
        return trends;
    }

    // 4500 beats at 75 a minute, every point of every lead measured.
    static const quenvar::beatPoints::CBeatPointsList& HourOfBeats()
    {
        static const quenvar::beatPoints::CBeatPointsList list = [] {
            namespace bp = quenvar::beatPoints;
            const int offsets[bp::kPointCount] = {-200, -160, -120, -60, -40, -20, 0, 20, 40, 80, 100, 200, 280, 360};
            const int values[bp::kPointCount] = {0, 150, 0, 0, 0, -100, 1200, -300, 0, 50, 90, 0, 300, 0};
            bp::CBeatPointsList beats;
            for (DWORD r = 1600; r < 3600000; r += 800) {
                auto beat = std::make_unique<bp::CBeatPoints>(r, r - 800, r + 800);
                for (int lead = 0; lead < bp::kLeadCount; ++lead)
                    for (int point = 0; point < bp::kPointCount; ++point)
                        beat->SetPoint(lead, point, static_cast<DWORD>(static_cast<int>(r) + offsets[point]),
                                       static_cast<SHORT>(1024 + values[point] + 10 * lead + int(r / 60000)));
                beats.push_back(std::move(beat));
            }
            return beats;
        }();
        return list;
    }
};

JobStudy& StudyOfJobs()
{
    static JobStudy study = [] {
        EnsureApplication();
        JobStudy s(Study());
        s.testComplete = true;
        s.events = {zave::print::testing::Event("Basal", 0), zave::print::testing::Event("Etapa 1", 150000, 46),
                    zave::print::testing::Event("Etapa 2", 300000, 70),
                    zave::print::testing::Event("Recuperacion", 450000)};
        for (auto& event : s.events)
            event.loadText = "2.7-10";
        s.rendered = QImage(1100, 800, QImage::Format_RGB32);
        s.rendered.fill(Qt::white);
        s.findingsFile = DataRoot().path() / "findings.txt";
        std::ofstream findings(*s.findingsFile, std::ios::binary | std::ios::trunc);
        const std::string phrase = "Sin alteraciones significativas del segmento ST durante el esfuerzo y la recuperaci\xf3n";
        findings << "[Laudo]\r\nSave=Yes\r\n";
        for (const char* counted : {"Motivo", "Medicamentos", "Historico", "Factores", "SintomasAntesTest", "Devido",
                                    "ComportamientoPA", "SintomasDuranteTest", "AnalisisECGAntes",
                                    "AnalisisECGDespues", "Arritmias", "Disturbios", "Conclusion", "Comentarios"}) {
            const std::string key = std::string(counted) == "Motivo" ? "Motivos" : counted;
            findings << "n_" << key << "=3\r\n";
            for (int i = 0; i < 3; ++i)
                findings << counted << i << "=" << phrase << "\r\n";
        }
        for (const char* sentence : {"Variacion_PA0", "Variacion_PA1", "Variacion_PA2", "Comportamiento_FC0",
                                     "Comportamiento_FC1", "Comportamiento_FC2", "Analisis_ST", "Analisis_T",
                                     "Capacidad_Fisica"})
            findings << sentence << "=" << phrase << "\r\n";
        return s;
    }();
    return study;
}

// The working configuration: the stage pages of `kind` for stages 0 to 2 and, with `results`,
// all fourteen results items.
void ChooseStagePages(StagePageKind kind, bool results)
{
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.Ecg = {};
    auto& chosen = kind == StagePageKind::Ecg     ? config.Ecg
                   : kind == StagePageKind::Table ? config.TableMetrics
                   : kind == StagePageKind::Beat  ? config.BeepMetrics
                                                               : config.BeepCompear;
    for (int stage = 0; stage < 3; ++stage)
        chosen[static_cast<size_t>(stage)] = 1;
    zave::print::testing::ChooseEveryResultsItem(config, results);
    CPrintMenuControl control;
    control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
    control.RemoveConfig();
    control.WriteConfig(config);
}

// Page `page` (from 1) of the study's job, drawn over and over in one begun job.
void RenderStudyJobPage(benchmark::State& state, zave::print::PrintJobFlags flags, StagePageKind kind,
                        bool results, zave::print::PageRoutine routine, int nth)
{
    EnsureApplication();
    DataRoot();
    ChooseStagePages(kind, results);
    JobStudy& study = StudyOfJobs();
    study.job.flags = flags;
    zave::print::PrintRun run(study);
    run.Begin(RECT{0, 0, 21000, -29700});
    int page = 0;
    for (int p = 1, seen = 0; p <= run.GetPageTotal() && page == 0; ++p)
        if (zave::print::DisplayedPage(study, p).routine == routine && ++seen == nth)
            page = p;
    if (page == 0) {
        state.SkipWithError("the job has no such page");
        return;
    }
    const int dpi = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const QImage image =
            zave::print::RenderPage(QPageSize(QPageSize::A4), run.IsPortrait(page), dpi, page, run.GetPageTotal(),
                                    [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info); });
        benchmark::DoNotOptimize(image.constBits());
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

void BM_StageEcgPage(benchmark::State& state)
{
    RenderStudyJobPage(state, {.PrintStagePagesJob = true, .PrintByComposer = true}, StagePageKind::Ecg,
                       false, zave::print::PageRoutine::StageEcgPage, 2);
}
BENCHMARK(BM_StageEcgPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_MeasurementTablePage(benchmark::State& state)
{
    RenderStudyJobPage(state, {.PrintStagePagesJob = true, .PrintByComposer = true},
                       StagePageKind::Table, false, zave::print::PageRoutine::StageTablePage, 2);
}
BENCHMARK(BM_MeasurementTablePage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// Page 1 holds the headers, the history and the stage table; page 2 the other groups.
void BM_ReportTextPage(benchmark::State& state)
{
    RenderStudyJobPage(state, {.PrintReportJob = true, .PrintByComposer = true}, StagePageKind::Ecg, false,
                       zave::print::PageRoutine::ReportPage, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ReportTextPage)
    ->ArgNames({"dpi", "page"})
    ->Args({96, 1})
    ->Args({300, 1})
    ->Args({96, 2})
    ->Args({300, 2})
    ->Unit(benchmark::kMillisecond);

// A results page of a job whose trends are computed (by its first page).
void BM_ResultsPage(benchmark::State& state)
{
    RenderStudyJobPage(state, {.PrintReportPagesJob = true, .PrintByComposer = true},
                       StagePageKind::Ecg, true, zave::print::PageRoutine::ResultsPage, 3);
}
BENCHMARK(BM_ResultsPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// The fourteen results pages of a job, from its beginning: planning, one computation of an
// hour's trends, every page drawn.
// The study with a job of its report and fourteen results pages chosen.
JobStudy& StudyOfResultsJob()
{
    EnsureApplication();
    DataRoot();
    ChooseStagePages(StagePageKind::Ecg, true);
    JobStudy& study = StudyOfJobs();
    study.job.flags = {.PrintReportPagesJob = true, .PrintByComposer = true};
    return study;
}

void BM_ResultsJob14(benchmark::State& state)
{
    JobStudy& study = StudyOfResultsJob();
    const int dpi = static_cast<int>(state.range(0));
    int pages = 0;
    for (auto _ : state) {
        zave::print::PrintRun run(study);
        run.Begin(RECT{0, 0, 21000, -29700});
        pages = 0;
        for (int p = 1; p <= run.GetPageTotal(); ++p) {
            if (zave::print::DisplayedPage(study, p).routine != zave::print::PageRoutine::ResultsPage)
                continue;
            ++pages;
            const QImage image =
                zave::print::RenderPage(QPageSize(QPageSize::A4), run.IsPortrait(p), dpi, p, run.GetPageTotal(),
                                        [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info); });
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ResultsJob14)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// The same job as it goes to paper: begun, then its fourteen results pages printed on a PDF
// printer at the printer's resolution.
void BM_ResultsJob14Printed(benchmark::State& state)
{
    JobStudy& study = StudyOfResultsJob();
    const QString file = QString::fromStdString((DataRoot().path() / "results_job.pdf").string());
    for (auto _ : state) {
        zave::print::PrintRun run(study);
        run.Begin(RECT{0, 0, 21000, -29700});
        const int first = study.job.reportPages + 1;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        std::string error;
        if (!zave::print::PrintPages(
                printer, first, run.GetPageTotal(), [&](int page) { return run.IsPortrait(page); },
                [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info); }, &error, run.GetPageTotal())) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["pages"] = run.GetPageTotal() - first + 1;
    }
}
BENCHMARK(BM_ResultsJob14Printed)->Unit(benchmark::kMillisecond);

// One computation of the trends of an hour of beats: what every results page cost when each
// computed them.
void BM_HourOfTrends(benchmark::State& state)
{
    const auto& beats = JobStudy::HourOfBeats();
    for (auto _ : state) {
        CErgoTendencies trends;
        trends.Compute(beats);
        benchmark::DoNotOptimize(trends.m_Seconds);
    }
}
BENCHMARK(BM_HourOfTrends)->Unit(benchmark::kMillisecond);

}  // namespace
