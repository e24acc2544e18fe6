// The late-potential analysis dialog: its buttons, the processing thread and the canvas.

#include "zave/analysis/ptv_dlg.h"

#include "zave/core/settings.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/resources.h"
#include "zave/widgets/ui_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

using namespace zave::analysis;
using zave::docview::SetControlId;
using zave::widgets::DlgText;

namespace {

// Looks up a named text of this dialog's template and falls back to the given text when the
// resource has none.
std::string TemplateText(const char* name, const char* fallback)
{
    return zave::resources::DialogText(CPtvDlg::kTemplateId, name).value_or(fallback);
}

}  // namespace

// What the processing thread reports, kept for the main thread to draw.
class CPtvDlg::Progress final : public PtvProgress {
public:
    // Holds a reference to the dialog that owns this object through m_Progress.
    explicit Progress(CPtvDlg& dialog) : m_Dialog(dialog) {}

    // A copy of everything DrawProgress needs, so the main thread can draw without holding the
    // lock.
    struct Snapshot {
        bool started = false;
        int beats = 0;    // accepted beats reported so far
        // Set back to -1 by each accepted beat, which means no point of that beat yet.
        int sample = -1;  // the last averaged sample of the current beat
        PtvProgressCounts counts;
        // One row per lead, X, Y and Z, indexed by sample.
        std::array<std::array<float, kPtvBeatLength>, 3> averaged{};
        std::string message;
    };

    // OnProcess calls this before each run. It clears started, so DrawProgress draws nothing until
    // the new run reports.
    void Reset()
    {
        std::lock_guard lock(m_Lock);
        m_State = Snapshot{};
    }
    // Returns a full copy, arrays included, taken under the lock.
    Snapshot Take() const
    {
        std::lock_guard lock(m_Lock);
        return m_State;
    }

    // The lock is released before AskForDrawing, so it is held only for the write.
    void OnProcessingStarted() override
    {
        {
            std::lock_guard lock(m_Lock);
            m_State.started = true;
        }
        AskForDrawing();
    }
    // The counts replace the previous ones, and sample returns to -1 so the next beat's curve
    // starts from its beginning.
    void OnBeatAccepted(const PtvProgressCounts& counts) override
    {
        {
            std::lock_guard lock(m_Lock);
            m_State.counts = counts;
            ++m_State.beats;
            m_State.sample = -1;
        }
        AskForDrawing();
    }
    void OnAveragedPoint(int sample, float x, float y, float z) override
    {
        // A sample outside the beat is dropped: it writes nothing and asks for no drawing.
        if (sample < 0 || sample >= kPtvBeatLength)
            return;
        {
            std::lock_guard lock(m_Lock);
            const auto s = static_cast<std::size_t>(sample);
            m_State.averaged[0][s] = x;
            m_State.averaged[1][s] = y;
            m_State.averaged[2][s] = z;
            m_State.sample = sample;
        }
        AskForDrawing();
    }
    // Stores the text without asking for a drawing. OnProcess reads it after Process returns to
    // learn whether the analysis reported anything.
    void ShowMessage(const std::string& text) override
    {
        std::lock_guard lock(m_Lock);
        m_State.message = text;
    }

private:
    // One drawing request at a time is queued; it draws whatever is new by then.
    void AskForDrawing()
    {
        // exchange returns the previous flag. If a request is already queued, this one is dropped,
        // and the queued call draws the newer state because it calls Take only when it runs.
        if (m_Queued.exchange(true))
            return;
        zave::docview::PostToMainThread(
            [this] {
                // The flag is cleared before drawing, so reports that arrive during DrawProgress
                // queue a fresh request instead of being lost.
                m_Queued = false;
                m_Dialog.DrawProgress();
            },
            &m_Dialog);
    }

    CPtvDlg& m_Dialog;
    mutable std::mutex m_Lock;  // the state below, written by the processing thread
    Snapshot m_State;
    // True from posting a request until the posted call starts.
    std::atomic<bool> m_Queued{false};
};

// Shows the dialog's m_Canvas at a fixed size. It holds a reference to the image, so drawing into
// m_Canvas and calling update() is enough to show a change.
class CPtvDlg::CanvasView final : public QWidget {
public:
    CanvasView(const QImage& canvas, QWidget* parent) : QWidget(parent), m_Canvas(canvas)
    {
        setFixedSize(kCanvasWidth, kCanvasHeight);
    }

protected:
    // Paints the whole image whatever the event's area.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_Canvas);
    }

private:
    const QImage& m_Canvas;
};

// m_Canvas is constructed before the body creates the CanvasView that refers to it. m_Progress
// gets this dialog so it can post drawings back.
CPtvDlg::CPtvDlg(QWidget* parent)
    : QDialog(parent), m_Canvas(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32),
      m_Progress(std::make_unique<Progress>(*this))
{
    const UINT t = kTemplateId;
    setWindowTitle(DlgText(t, "caption", "LPA"));
    // The image starts white, so the first paint shows a blank canvas.
    m_Canvas.fill(Qt::white);
    // The display labels are read once, when the dialog is built.
    m_Texts = LanguageTexts();

    m_CanvasView = new CanvasView(m_Canvas, this);
    auto* column = new QVBoxLayout;
    // Each entry gives a control id, a fallback text and a handler. A null handler means the
    // button closes the dialog through reject.
    const struct {
        int id;
        const char* text;
        void (CPtvDlg::*handler)();
    } buttons[] = {{kProcessButton, "Procesar", &CPtvDlg::OnProcess},  {kTemporalButton, "Temporal", &CPtvDlg::OnTemporal},
                   {kFrontalButton, "Frontal", &CPtvDlg::OnFrontal},   {kPhaseButton, "Fase", &CPtvDlg::OnPhase},
                   {kConfigButton, "Config", &CPtvDlg::OnConfig},      {kPrintButton, "Print", &CPtvDlg::OnPrintButton},
                   {kExitButton, "Exit", nullptr}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(DlgText(t, b.id, b.text), this);
        SetControlId(button, b.id);
        button->setAutoDefault(false);
        button->setMinimumWidth(100);
        if (b.handler)
            connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        // The stretch before Exit pushes that button to the bottom of the column.
        if (b.id == kExitButton)
            column->addStretch();
        column->addWidget(button);
        // Kept so that Button(id) can find a control by its id later.
        m_Buttons.push_back(button);
    }
    // Print starts disabled until EnablePrint(true). OnPrintButton also checks m_PrintEnabled.
    EnablePrint(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 10);
    layout->addWidget(m_CanvasView, 0, Qt::AlignTop);
    layout->addLayout(column);
    // SetFixedSize makes the dialog take exactly its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Stops the run before the members the worker uses are destroyed.
CPtvDlg::~CPtvDlg() { StopProcessing(); }

// Searches the buttons by control id and returns nullptr when none matches, so every caller checks
// the result.
QPushButton* CPtvDlg::Button(int id) const
{
    for (QPushButton* button : m_Buttons)
        if (zave::docview::GetControlId(button) == id)
            return button;
    return nullptr;
}

// Each entry's current value, the default PtvDisplayTexts holds, serves as the fallback. A text
// missing from the template therefore keeps its default.
PtvDisplayTexts CPtvDlg::LanguageTexts()
{
    PtvDisplayTexts texts;
    const struct {
        std::string* text;
        const char* name;
    } entries[] = {{&texts.rateLabel, "label_rate"},
                   {&texts.beatsLabel, "label_beats"},
                   {&texts.toProcessLabel, "label_to_process"},
                   {&texts.processedLabel, "label_processed"},
                   {&texts.acceptedLabel, "label_accepted"},
                   {&texts.rejectedLabel, "label_rejected"},
                   {&texts.inputNoiseLabel, "label_input_noise"},
                   {&texts.outputNoiseLabel, "label_output_noise"},
                   {&texts.vectorMagnitudeTitle, "title_vector_magnitude"},
                   {&texts.timeDomainTitle, "title_time_domain"},
                   {&texts.frontalTitle, "title_frontal"},
                   {&texts.phaseTitle, "title_phase"}};
    for (const auto& entry : entries)
        *entry.text = TemplateText(entry.name, entry.text->c_str());
    return texts;
}

// Appends "ECG.DAT" straight to the PtvPath folder, so the stored folder must end with its own
// separator. If the key or value is missing, the folder is empty and the bare name is mapped.
std::filesystem::path CPtvDlg::InputFile()
{
    std::string folder;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS) {
        char buffer[260] = {};
        ULONG size = sizeof buffer;
        if (key.QueryStringValue("PtvPath", buffer, &size) == ERROR_SUCCESS)
            folder = buffer;
    }
    return zave::paths::MapWindowsPath(folder + "ECG.DAT");
}

int CPtvDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

// Keeps m_PrintEnabled and the Print button's state in step.
void CPtvDlg::EnablePrint(bool enable)
{
    m_PrintEnabled = enable;
    if (QPushButton* print = Button(kPrintButton))
        print->setEnabled(enable);
}

// The painter exists only in the inner scope, so painting on the image has ended before update()
// schedules the view's repaint.
template <class F>
void CPtvDlg::DrawOnCanvas(F&& draw)
{
    {
        QPainter painter(&m_Canvas);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(m_Canvas));
        CDC dc(device);
        draw(dc);
    }
    m_CanvasView->update();
}

// Shows the "process first" message and returns false when there is no processed result.
bool CPtvDlg::RequireProcessed()
{
    if (IsProcessed())
        return true;
    AfxMessageBox(TemplateText("msg_first_process", kFirstProcessText), MB_OK);
    return false;
}

// ---- processing ------------------------------------------------------------------------------

void CPtvDlg::OnProcess()
{
    // One run at a time: the button waits for the running one to end.
    if (m_Busy.exchange(true))
        return;
    // Stops the worker left from the previous run before Start is called again.
    m_Worker.Stop();
    m_Progress->Reset();
    // -1 tells DrawProgress to clear the screen and draw the labels at the new run's first report.
    m_DrawnBeats = -1;
    m_DrawnSample = -1;
    if (QPushButton* process = Button(kProcessButton))
        process->setEnabled(false);
    // This body runs on the processing thread and ignores its stop flag. told records whether the
    // analysis left a message, and the end of the run is posted to the main thread.
    m_Worker.Start([this](const std::atomic<bool>&) {
        Process(m_Progress.get());
        const bool told = !m_Progress->Take().message.empty();
        zave::docview::PostToMainThread([this, told] { OnProcessingEnded(told); }, this);
    });
}

// Runs on the main thread and draws only what is new: the labels once per run, the counts when the
// beat count changes, and the curve segments after the last one drawn.
void CPtvDlg::DrawProgress()
{
    const Progress::Snapshot state = m_Progress->Take();
    // Nothing is drawn before OnProcessingStarted has been reported.
    if (!state.started)
        return;
    DrawOnCanvas([&](CDC& dc) {
        if (m_DrawnBeats < 0) {
            ClearPtvScreen(dc);
            DrawProgressLabels(dc, m_Texts);
            m_DrawnBeats = 0;
        }
        if (state.beats != m_DrawnBeats) {
            DrawProgressCounts(dc, state.counts);
            m_DrawnBeats = state.beats;
            // After a new beat the counts redraw clears the trace area, so the curve is drawn
            // again from sample 1.
            m_DrawnSample = 0;
        }
        // Each segment joins sample s-1 to s. Example: with m_DrawnSample at 10 and state.sample
        // at 14, segments 11 to 14 are drawn.
        for (int s = std::max(m_DrawnSample, 0) + 1; s <= state.sample; ++s) {
            const auto at = [&](int i) {
                const auto u = static_cast<std::size_t>(i);
                return std::array<float, 3>{state.averaged[0][u], state.averaged[1][u], state.averaged[2][u]};
            };
            DrawAveragedSegment(dc, s, at(s - 1), at(s));
        }
        // max keeps the mark at 0 when a new beat has just reset state.sample to -1.
        m_DrawnSample = std::max(m_DrawnSample, state.sample);
    });
}

// Runs on the main thread once Process has returned, and stops the worker whose body has just
// ended.
void CPtvDlg::OnProcessingEnded(bool told)
{
    m_Worker.Stop();
    // A run the dialog's closing ended is not reported.
    if (!m_Busy)
        return;
    // Draws whatever was reported after the last queued drawing.
    DrawProgress();
    if (QPushButton* process = Button(kProcessButton))
        process->setEnabled(true);
    m_Busy = false;
    const std::string message = m_Progress->Take().message;
    if (!told) {
        // The analysis says nothing when it cannot open its input: the user is told here.
        std::string text = TemplateText("msg_no_input", "The input file %s cannot be opened.");
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, InputFile().string());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    } else if (message == kProcessedText) {
        AfxMessageBox(TemplateText("msg_processed", kProcessedText), MB_OK);
    } else {
        AfxMessageBox(TemplateText("msg_not_processed", kNotProcessedText), MB_OK);
    }
}

void CPtvDlg::StopProcessing()
{
    // Cancel comes before the worker is stopped.
    Cancel();
    m_Worker.Stop();
}

// Pumps events until m_Busy clears or 600000 ms have passed. Pumping is what lets the posted
// OnProcessingEnded run and clear m_Busy.
void CPtvDlg::WaitForProcessing()
{
    QElapsedTimer timer;
    timer.start();
    while (m_Busy && timer.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Exit's reject and Print's accept both end here.
void CPtvDlg::done(int result)
{
    // A run still going ends with the dialog; its end is no longer shown.
    StopProcessing();
    // m_Busy is cleared after the stop, so an OnProcessingEnded still queued returns early.
    m_Busy = false;
    if (QPushButton* process = Button(kProcessButton))
        process->setEnabled(true);
    QDialog::done(result);
}

// ---- the views ---------------------------------------------------------------------------------

std::array<PtvSpectralMap, 3> CPtvDlg::LeadMaps() const
{
    // Indexes 0, 1 and 2 are the X, Y and Z leads the views label.
    return {GetSpectralMap(0), GetSpectralMap(1), GetSpectralMap(2)};
}

void CPtvDlg::DrawResults(CDC& dc, int x, int y) { DrawPtvResults(dc, PtvCanvas::Screen(), x, y, GetTimeDomain()); }

void CPtvDlg::DrawVectorMagnitudePlot(CDC& dc)
{
    zave::analysis::DrawVectorMagnitudePlot(dc, PtvCanvas::Screen(), 0, 0, kCanvasWidth, kCanvasHeight, GetTimeDomain(),
                                            m_Texts);
}

void CPtvDlg::DrawTimeDomainView(CDC& dc)
{
    ClearPtvScreen(dc);
    DrawResults(dc, 0, 0);
    DrawVectorMagnitudePlot(dc);
}

void CPtvDlg::DrawFrontalView(CDC& dc)
{
    ClearPtvScreen(dc);
    zave::analysis::DrawFrontalView(dc, PtvCanvas::Screen(), FrontalScreenLayout(), LeadMaps(), m_Texts);
}

void CPtvDlg::DrawPhaseView(CDC& dc)
{
    ClearPtvScreen(dc);
    zave::analysis::DrawPhaseView(dc, PtvCanvas::Screen(), PhaseScreenLayout(), LeadMaps(), m_Texts);
}

// The time-domain analysis is run again only when its result is not current.
void CPtvDlg::OnTemporal()
{
    if (!RequireProcessed())
        return;
    if (!IsTimeDomainCurrent())
        AnalyseTimeDomain();
    DrawOnCanvas([this](CDC& dc) { DrawTimeDomainView(dc); });
}

void CPtvDlg::OnFrontal()
{
    ShowSpectralView([this](CDC& dc) { DrawFrontalView(dc); });
}

void CPtvDlg::OnPhase()
{
    ShowSpectralView([this](CDC& dc) { DrawPhaseView(dc); });
}

void CPtvDlg::ShowSpectralView(const std::function<void(CDC&)>& draw)
{
    // The frequency views start from the default parameters and the current time-domain result.
    if (!RequireProcessed())
        return;
    ResetParameters();
    if (!IsTimeDomainCurrent())
        AnalyseTimeDomain();
    ComputeSpectra();
    DrawOnCanvas(draw);
}

// accept() ends the dialog so that DoModal returns IDOK.
void CPtvDlg::OnPrintButton()
{
    if (!m_PrintEnabled || !RequireProcessed())
        return;
    accept();
}

// When runConfig is set, it fills choices and gives the result in place of a CPtvConfig dialog.
// Only an IDOK result stores the print flags and applies the choices to the current parameters.
void CPtvDlg::OnConfig()
{
    PtvConfigChoices choices;
    int result;
    if (runConfig) {
        result = runConfig(choices);
    } else {
        CPtvConfig dialog(this);
        result = dialog.DoModal();
        choices = dialog.GetChoices();
    }
    if (result != IDOK)
        return;
    WritePtvPrintOptions(choices);
    SetParameters(ApplyPtvConfig(choices, GetParameters()));
}

// ---- print variants ------------------------------------------------------------------------------

void CPtvDlg::PrintTimeDomain(CDC* dc, const RECT& plot)
{
    // With no device context, nothing is drawn and nothing is analysed.
    if (!dc)
        return;
    if (!IsTimeDomainCurrent())
        AnalyseTimeDomain();
    // Positions are fractions of the plot's extent. B can be negative, so the plot height uses
    // std::abs. Example: with R = 20000, the results text starts at x = 2000.
    const double R = plot.right;
    const double B = plot.bottom;
    const PtvCanvas paper = PtvCanvas::Paper();
    DrawPtvResults(*dc, paper, static_cast<int>(0.1 * R), static_cast<int>(0.26 * B), GetTimeDomain());
    zave::analysis::DrawVectorMagnitudePlot(*dc, paper, static_cast<int>(0.05 * R), static_cast<int>(0.2 * B),
                                            static_cast<int>(0.95 * R), static_cast<int>(0.9 * std::abs(B)),
                                            GetTimeDomain(), m_Texts);
}

void CPtvDlg::PrintFrontal(CDC* dc, const RECT& plot)
{
    // Unlike PrintTimeDomain, this draws the current maps without analysing anything first.
    if (dc)
        zave::analysis::DrawFrontalView(*dc, PtvCanvas::Paper(), PrintLayout(plot), LeadMaps(), m_Texts);
}

void CPtvDlg::PrintPhase(CDC* dc, const RECT& plot)
{
    if (dc)
        zave::analysis::DrawPhaseView(*dc, PtvCanvas::Paper(), PrintLayout(plot), LeadMaps(), m_Texts);
}
