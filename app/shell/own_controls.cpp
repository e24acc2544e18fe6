/*
 * Draws the shell's own controls: a picture button, an editable combo box that completes typing
 * from its own entries, a black read-out label with an alarm mark, and a list box that highlights
 * its own current row. CControlPanelBar::BuildControls lays these out in a form and tags each with
 * a control id. Create later finds them by those ids and sets the read-outs' colours, so a
 * control's id must match in both places.
 */
#include "zave/shell/own_controls.h"

#include "zave/core/frame_messages.h"
#include "zave/docview/wnd.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/shell_icons.h"
#include "zave/widgets/ui_text.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyleOptionButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::ToQColor;

namespace {

// Pictures the program names by bitmap id.
const char* BitmapName(UINT id)
{
    // Only id 276 has a picture; any other id gives null, which LoadBitmaps treats as no image.
    switch (id) {
    case 276: return "heart";
    default: return nullptr;
    }
}

// The top and left edges take the first colour and the bottom and right edges the second, so
// swapping the colours makes a raised edge look sunk.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

// ---- CBitButton ------------------------------------------------------------------------------

CBitButton::CBitButton(QWidget* parent) : QPushButton(parent) {}

// Image 0 is the normal picture, and image 1 is the disabled picture when the disabled id names
// one. An unknown normal id leaves the list empty and returns FALSE, so paintEvent then draws no
// picture.
BOOL CBitButton::LoadBitmaps(UINT normalId, UINT disabledId, COLORREF mask, int imageWidth)
{
    m_Mask = mask;
    m_Images.clear();
    const char* normal = BitmapName(normalId);
    const char* disabled = BitmapName(disabledId);
    if (!normal)
        return FALSE;
    const QIcon icon = zave::shell::ShellIcon(normal);
    m_Images.push_back(icon.pixmap(imageWidth, imageWidth));
    if (disabled)
        m_Images.push_back(zave::shell::ShellIcon(disabled).pixmap(imageWidth, imageWidth, QIcon::Disabled));
    return TRUE;
}

void CBitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool pressed = isDown();
    const bool disabledState = !isEnabled();
    QRect r = rect();
    painter.fillRect(r, palette().color(QPalette::Button));
    // With a border, an outer grey and black frame and an inner light and dark frame swap colours
    // when pressed, and the content shrinks 3 pixels on each side. Without a border, a pressed
    // button moves its content 2 pixels right and down.
    if (m_Border) {
        const QColor scroll(200, 200, 200);
        Draw3dRect(painter, r.adjusted(0, 0, -1, -1), pressed ? Qt::black : scroll, pressed ? scroll : Qt::black);
        r.adjust(1, 1, -1, -1);
        const QColor light = palette().color(QPalette::Light);
        const QColor shadow = palette().color(QPalette::Dark);
        Draw3dRect(painter, r.adjusted(0, 0, -1, -1), pressed ? shadow : light, pressed ? light : shadow);
        r.adjust(2, 2, -2, -2);
    } else if (pressed) {
        r.adjust(2, 2, 0, 0);
    }
    const QString caption = DrawnCaption();
    std::size_t image = 0;
    // A disabled caption is drawn twice, white one pixel down and right and then in the disabled
    // text colour, which gives an etched look. The disabled picture is picked too.
    if (disabledState) {
        painter.setPen(Qt::white);
        painter.drawText(r.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, caption);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
        image = 1;
    } else {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    // An index past the list draws no picture, for example a disabled button that loaded only its
    // normal image.
    if (image < m_Images.size())
        painter.drawPixmap(r.topLeft(), m_Images[image]);
}

// ---- GoComboBox ------------------------------------------------------------------------------

GoComboBox::GoComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setCompleter(nullptr);  // completion is the control's own
    setInsertPolicy(QComboBox::NoInsert);
    // textEdited fires only for the user's edits, not for setEditText, so SetWindowText never
    // starts a completion.
    QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { OnEditUpdate(text); });
}

void GoComboBox::SetHistoryParams(int, int addOnEdit, int caseSensitive, int)
{
    // Only these two settings are kept: whether setting the text also adds it to the entries, and
    // whether the typing test in OnEditUpdate compares case.
    m_AddOnEdit = addOnEdit;
    m_CaseSensitive = caseSensitive;
}

BOOL GoComboBox::AddToHistory(const QString& text)
{
    if (text.isEmpty() || !IsValidEntry(text))
        return FALSE;
    // The duplicate test always ignores case, so "Lead" and "lead" share one entry. A new entry
    // goes to the top.
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return TRUE;
    }
    insertItem(0, text);
    return TRUE;
}

void GoComboBox::AddCurrentText()
{
    AddToHistory(currentText());
    // Recorded so the next edit can tell typing from deleting.
    m_LastText = currentText();
}

void GoComboBox::SetWindowText(const QString& text)
{
    setEditText(text);
    if (m_AddOnEdit)
        AddCurrentText();
}

void GoComboBox::OnEditUpdate(const QString& text)
{
    QLineEdit* edit = lineEdit();
    const Qt::CaseSensitivity cs = m_CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Counts as typing only with the cursor at the end, no selection, and a text that differs from
    // the last one and is no shorter. So "V" followed by "V1" completes, but a backspace from "V1"
    // to "V" does not.
    const bool typed = !text.isEmpty() && edit->cursorPosition() == text.size() && !edit->hasSelectedText() &&
                       text.compare(m_LastText, cs) != 0 && text.size() >= m_LastText.size();
    m_LastText = text;
    if (!typed)
        return;
    for (int i = 0; i < count(); ++i) {
        const QString entry = itemText(i);
        // The first entry in list order wins, and since new entries go to the top, the newest
        // match is used.
        if (entry.startsWith(text, Qt::CaseInsensitive)) {
            // Completed once the edit has finished with the key, so its selection stays.
            QMetaObject::invokeMethod(
                edit,
                [edit, entry, typedLength = int(text.size()), text] {
                    if (edit->text() != text)
                        return;  // typed on meanwhile
                    edit->setText(entry);
                    // Selects the completed tail: typing "V" with "V5" found shows "V5" with "5"
                    // selected, so the next key replaces the tail.
                    edit->setSelection(typedLength, int(entry.size()) - typedLength);
                },
                Qt::QueuedConnection);
            return;
        }
    }
}

void GoComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Losing focus stores the text when set to, then picks the first entry that starts with the
    // last text and emits activated. With no match, the edit text stays as it is.
    if (m_AddOnEdit)
        AddCurrentText();
    if (m_LastText.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(m_LastText, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            emit activated(i);  // as if the user had chosen it
            return;
        }
    }
}

// ---- CDisplayWnd -----------------------------------------------------------------------------

CDisplayWnd::CDisplayWnd(QWidget* parent) : QLabel(parent)
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    setFont(font);
    // The height is the font's height plus 6 pixels.
    setMinimumHeight(fontMetrics().height() + 6);
}

void CDisplayWnd::SetTextColor(COLORREF color)
{
    // Kept as a COLORREF and converted on each paint.
    m_TextColor = color;
    update();
}

void CDisplayWnd::SetAlarm(int alarm)
{
    m_Alarm = alarm;
    update();
}

void CDisplayWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect area = rect().adjusted(3, 0, -3, 0);
    // The alarm fills only the text's bounding box in red, measured with the same alignment and
    // 3-pixel margins as the drawn text, not the whole label.
    const QRect textRect = painter.boundingRect(area, int(alignment()) | Qt::TextSingleLine, text());
    if (m_Alarm)
        painter.fillRect(textRect, QColor(255, 0, 0));
    painter.setPen(ToQColor(m_TextColor));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, text());
}

// ---- CListBoxEx ------------------------------------------------------------------------------

namespace {

// Paints the list box's own current item highlighted, whatever the selection.
class CurrentItemDelegate : public QStyledItemDelegate {
public:
    explicit CurrentItemDelegate(CListBoxEx* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        // Current means the list's own GetCurrentItem. A selected row that is not current is
        // filled with the base colour, which hides Qt's selection highlight.
        const bool current = index.row() == list_->GetCurrentItem();
        if (current)
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
        else if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, palette.color(QPalette::Base));
        // Text is greyed when either the item or the whole list is disabled.
        const bool enabled = (index.flags() & Qt::ItemIsEnabled) && list_->isEnabled();
        painter->setPen(current    ? palette.color(QPalette::HighlightedText)
                        : enabled  ? palette.color(QPalette::Text)
                                   : palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
        if (option.state & QStyle::State_HasFocus)
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Ten pixels, or the font's height when that is taller.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), std::max(10, option.fontMetrics.height()));
    }

private:
    CListBoxEx* list_;
};

}  // namespace

CListBoxEx::CListBoxEx(QWidget* parent) : QListWidget(parent)
{
    setUniformItemSizes(true);
    setItemDelegate(new CurrentItemDelegate(this));
}

void CListBoxEx::mouseReleaseEvent(QMouseEvent* event)
{
    // Reads the row Qt made current before the base handler runs, then repaints the viewport so
    // the delegate's highlight follows it.
    m_Current = currentRow();
    QListWidget::mouseReleaseEvent(event);
    viewport()->update();
}

// ---- CControlPanelBar ------------------------------------------------------------------------

BOOL CControlPanelBar::Create(CFrameWnd* parent, UINT templateId, UINT style, UINT barId)
{
    if (!CDialogBar::Create(parent, templateId, style, barId))
        return FALSE;
    // Bind what the template holds; a control it lacks stays unbound.
    m_Speed = zave::docview::FindControl<CDisplayWnd>(GetBody(), zave::frame::kSpeedField);
    m_Time = zave::docview::FindControl<CDisplayWnd>(GetBody(), zave::frame::kTimeField);
    m_Combo = zave::docview::FindControl<QComboBox>(GetBody(), zave::shell::ids::IDC_PANEL_COMBO);
    m_List = zave::docview::FindControl<CListBoxEx>(GetBody(), zave::frame::kPanelListField);
    // COLORREF keeps red in the low byte, so 0x00FFFF is yellow; 0x00FF00 further down is green.
    if (m_Speed)
        m_Speed->SetTextColor(0x00FFFF);
    if (m_Time)
        m_Time->SetTextColor(0x00FFFF);
    return TRUE;
}

void CControlPanelBar::BuildControls(QWidget* body)
{
    using namespace zave::shell;
    using zave::widgets::DlgText;
    const UINT t = ids::IDD_CONTROL_PANEL;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(4);
    // Each read-out gets its id, its text from the dialog texts with a fallback, and a minimum
    // width of 170.
    auto display = [&](int id, const char* fallback) {
        auto* field = new CDisplayWnd(body);
        SetControlId(field, id);
        field->setText(DlgText(t, id, fallback));
        field->setMinimumWidth(170);
        return field;
    };
    form->addRow(DlgText(t, "label_speed", "Speed:"), display(zave::frame::kSpeedField, "25 mm/s "));
    form->addRow(DlgText(t, "label_time", "Time:"), display(zave::frame::kTimeField, "00:00:00:000 "));
    CDisplayWnd* review = display(zave::frame::kReviewTimeField, "00:00 ");
    review->SetTextColor(0x00FF00);
    form->addRow(DlgText(t, "label_review", "Review:"), review);
    CDisplayWnd* trigger = display(ids::IDC_TRIGGER_FIELD, " FREE [ ]");
    trigger->SetTextColor(0x00FF00);
    form->addRow(DlgText(t, "label_trigger", "Mode:"), trigger);
    auto* combo = new QComboBox(body);
    SetControlId(combo, ids::IDC_PROTOCOL_COMBO);
    form->addRow(DlgText(t, "label_leads", "Lead list:"), combo);
    auto* list = new CListBoxEx(body);
    SetControlId(list, zave::frame::kPanelListField);
    // Capped at 60 pixels, which is six rows at the delegate's 10-pixel minimum row height.
    list->setMaximumHeight(60);
    // A row without a label spans both columns of the form.
    form->addRow(list);
}
