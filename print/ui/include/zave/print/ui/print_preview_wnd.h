#pragma once
// CPrintPreviewWnd: the print preview. It runs one print job and shows one page at a time, rendered when it
// comes on display at its own paper size and orientation, with the bars of that page kind beside and under
// it. A bar command changes the study and draws the page again; Print prints the job on paper; closing ends
// the job (one that came from the print menu brings the menu back).

#include "zave/print/preview_bars.h"
#include "zave/print/print_run.h"
#include "zave/print/ui/print_host.h"

#include <QImage>
#include <QPageSize>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CPrintMenuBarra;
class CPrintMenuBarraDesp;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

class CPrintPreviewWnd : public QWidget {
public:
    // The window's buttons (the framework's preview toolbar ids) and its texts' template.
    static constexpr unsigned kTemplate = 30721;
    static constexpr int kCloseButton = 58112;
    static constexpr int kNextButton = 58114;
    static constexpr int kPrevButton = 58115;
    static constexpr int kPrintButton = 58116;
    static constexpr int kZoomInButton = 58117;
    static constexpr int kZoomOutButton = 58118;
    static constexpr int kMaxZoom = 3;

    CPrintPreviewWnd(zave::print::PrintStudy& study, zave::print::PrintHost& host, QWidget* parent = nullptr);
    ~CPrintPreviewWnd() override;

    // Begins the study's job on paper of this size and shows its first page; every page in the
    // orientation given (true upright), else each in its own.
    void Open(const QPageSize& pageSize, std::optional<bool> portrait = std::nullopt);
    // Draws the page on display again, after a change of what it shows.
    void Redraw() { Render(); }
    // A bar of the main window shown above the page while the preview is open; the main window
    // takes it back when the preview goes (PrintHost::ShowPreviewBars).
    void AddBar(QWidget* bar);

    int GetPageTotal() const { return run_.GetPageTotal(); }
    const QImage& GetPageImage() const { return image_; }
    const zave::print::PageSlot& GetPageSlot() const { return slot_; }
    CPrintMenuBarra* GetButtonBar() const { return buttonBar_; }
    CPrintMenuBarraDesp* GetSliderBar() const { return sliderBar_; }

    void GoToPage(int page);
    void NextPage() { GoToPage(page_ + 1); }
    void PrevPage() { GoToPage(page_ - 1); }
    void ZoomIn();
    void ZoomOut();
    // Prints the job on paper, then closes without ending the job a second time.
    void PrintJob();
    // A command of the button bar, as its button sends it.
    void OnBarCommand(int id);

    // Told each time a page was drawn (its number).
    std::function<void(int)> onPageRendered;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class BarFollower;
    class PageView;
    void Render();
    // The window's size on its screen, as the main window keeps it: its own, but never past
    // the screen's room.
    void FitToScreen();
    int FitDpi(bool portrait) const;
    void UpdateButtons();
    void OnSliderScrolled(zave::print::PrintWindowSlider::Scroll code, int thumb);
    // The main window takes its bars back and the job ends, unless it has ended.
    void EndPreview();

    zave::print::PrintStudy& study_;
    zave::print::PrintHost& host_;
    zave::print::PrintJobSteps& run_;  // the main view's
    zave::print::PrintWindowSlider slider_;
    std::unique_ptr<BarFollower> follower_;
    QPageSize pageSize_;
    std::optional<bool> portrait_;
    int page_ = 1;
    int zoom_ = 1;
    bool open_ = false;
    bool ended_ = false;
    bool resizePending_ = false;
    bool barsLent_ = false;  // the main window's bars are shown here
    QHBoxLayout* lentBars_ = nullptr;
    int renderedDpi_ = 0;
    zave::print::PageSlot slot_;
    QImage image_;

    CPrintMenuBarra* buttonBar_ = nullptr;
    CPrintMenuBarraDesp* sliderBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    std::map<int, QPushButton*> buttons_;
};
