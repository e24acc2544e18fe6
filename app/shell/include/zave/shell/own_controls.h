#pragma once
// The program's own small controls: an image button, a completing combo box, a display field
// with an alarm colour, an owner-drawn list box with its own current item, and the Control
// Panel bar that holds them.

#include "zave/shell/dialog_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <string>
#include <vector>

// A push button drawn with an image over its caption.
class CBitButton : public QPushButton {
public:
    explicit CBitButton(QWidget* parent = nullptr);

    // Image 0 from the normal bitmap, image 1 from the disabled one; the mask colour is drawn
    // transparent.
    BOOL LoadBitmaps(UINT normalId, UINT disabledId, COLORREF mask, int imageWidth);
    void SetBorder(int border) { m_Border = border; }
    COLORREF GetMaskColor() const { return m_Mask; }
    int GetImageCount() const { return int(m_Images.size()); }
    // The caption drawn: at most 19 characters.
    QString DrawnCaption() const { return text().left(19); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_Mask = 0xFFFFFF;
    std::vector<QPixmap> m_Images;
    int m_Border = 1;
};

// An editable combo box that completes typed text from its entries.
class GoComboBox : public QComboBox {
public:
    explicit GoComboBox(QWidget* parent = nullptr);

    virtual BOOL IsValidEntry(const QString&) { return TRUE; }
    void SetHistoryParams(int maxEntries, int addOnEdit, int caseSensitive, int keepOnDestroy);
    BOOL AddToHistory(const QString& text);
    void AddCurrentText();
    // Sets the text as the program sets it (added to the list with the add-on-edit flag).
    void SetWindowText(const QString& text);
    const QString& GetLastText() const { return m_LastText; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnEditUpdate(const QString& text);

    QString m_LastText;
    int m_AddOnEdit = 1;
    int m_CaseSensitive = 0;
};

// A text field drawn like a display: coloured text on black, the text on red while an alarm
// is on.
class CDisplayWnd : public QLabel {
public:
    explicit CDisplayWnd(QWidget* parent = nullptr);

    void SetTextColor(COLORREF color);
    void SetAlarm(int alarm);
    COLORREF GetTextColor() const { return m_TextColor; }
    int GetAlarm() const { return m_Alarm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_Alarm = 0;
    COLORREF m_TextColor = 0x00FFFF;  // yellow until the owner sets a colour
};

// A list box that paints its own current item highlighted; a click makes the clicked item
// current.
class CListBoxEx : public QListWidget {
public:
    explicit CListBoxEx(QWidget* parent = nullptr);
    int GetCurrentItem() const { return m_Current; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_Current = 0;
};

// The "Control Panel" bar: paper speed and gain, review time, trigger mode, the lead lists.
class CControlPanelBar : public CDialogBar {
public:
    BOOL Create(CFrameWnd* parent, UINT templateId, UINT style, UINT barId) override;

    QComboBox* GetCombo() const { return m_Combo; }
    CListBoxEx* GetList() const { return m_List; }

protected:
    void BuildControls(QWidget* body) override;

private:
    CDisplayWnd* m_Speed = nullptr;
    CDisplayWnd* m_Time = nullptr;
    QComboBox* m_Combo = nullptr;
    CListBoxEx* m_List = nullptr;
};
