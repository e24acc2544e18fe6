#pragma once
// The print preview's bars: the button bar beside the page (the study's editors and the steps of
// the beat and lead of the page) and the slider bar under it (the printed window of a 12-lead
// stage page). They show what the rules of zave/print/preview_bars.h say and forward the
// user's clicks.

#include "zave/print/preview_bars.h"

#include <QWidget>

#include <functional>
#include <map>

class QGroupBox;
class QLabel;
class QSlider;

class CPrintMenuBarra : public QWidget {
public:
    static constexpr unsigned kTemplate = 349;

    explicit CPrintMenuBarra(QWidget* parent = nullptr);

    void EnableControl(int id, bool enabled);
    // The compressed ECG's speed and gain group, with its two values; hidden, the values empty.
    void ShowSpeedGain(const std::string& speed, const std::string& gain);
    void HideSpeedGain();
    void Apply(const zave::print::PreviewBarState& state);

    // A button was clicked: its id.
    std::function<void(int)> onCommand;

private:
    void UpdateGroups();

    std::map<int, QWidget*> controls_;
    QGroupBox* beatGroup_ = nullptr;
    QGroupBox* leadGroup_ = nullptr;
    QWidget* speedGain_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* gain_ = nullptr;
};

class CPrintMenuBarraDesp : public QWidget {
public:
    static constexpr unsigned kTemplate = 351;

    explicit CPrintMenuBarraDesp(QWidget* parent = nullptr);

    void ShowSlider();
    void HideSlider();
    // The position the rules keep and its text.
    void SetPosition(int position, const std::string& text);
    QSlider* GetSlider() const { return slider_; }

    // The slider was moved: how, and where the thumb is.
    std::function<void(zave::print::PrintWindowSlider::Scroll, int)> onScrolled;

private:
    QSlider* slider_ = nullptr;
    QLabel* text_ = nullptr;
};
