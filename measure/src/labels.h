#pragma once
// The labels of the measurement dialog: a caption on the left and a value text on the right
// of a frame, in bold while the mouse is over it; a check label adds a check box at its left
// that shows the check image while it is checked.

#include "zave/draw/gdi.h"

#include "zave/wintypes.h"

#include <QImage>

#include <string>

class CDC;

namespace zave::measure {

class CLabel {
public:
    CLabel() = default;
    virtual ~CLabel() = default;
    CLabel(const CLabel&) = default;
    CLabel& operator=(const CLabel&) = default;

    virtual void SetRect(int left, int top, int right, int bottom);
    virtual void Draw(CDC& dc) const;
    // Bold inside the frame, normal outside; true when the font changed.
    bool Hover(int x, int y);

    // The fonts belong to the dialog and outlive its labels.
    void SetFonts(const CFont* normal, const CFont* hover);
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    void SetValueText(std::string text) { value_ = std::move(text); }
    bool Contains(int x, int y) const;

    const std::string& GetCaption() const { return caption_; }
    const std::string& GetValueText() const { return value_; }
    const RECT& GetFrame() const { return frame_; }
    const RECT& GetCaptionRect() const { return captionRect_; }
    const RECT& GetValueRect() const { return valueRect_; }
    bool IsHovered() const { return current_ != nullptr && current_ == hover_; }

protected:
    std::string caption_;
    std::string value_;
    RECT frame_{};
    RECT captionRect_{};
    RECT valueRect_{};
    const CFont* normal_ = nullptr;
    const CFont* hover_ = nullptr;
    const CFont* current_ = nullptr;
};

class CCheckLabel : public CLabel {
public:
    // Sets the frame only: the inner rectangles follow from the check image.
    void SetRect(int left, int top, int right, int bottom) override;
    void Draw(CDC& dc) const override;
    // Takes the image and places the caption, value and check box from its size.
    void SetCheckImage(const QImage& image);
    // Flips the check when the point lies in the check box; true when it did.
    bool Click(int x, int y);
    void SetChecked(bool checked) { checked_ = checked; }
    bool GetChecked() const { return checked_; }
    const RECT& GetCheckBox() const { return checkBox_; }

private:
    bool checked_ = false;
    RECT checkBox_{};
    QImage checkImage_;
};

}  // namespace zave::measure
