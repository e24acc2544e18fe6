/*
 * Builds the Qt dialogs that the annotation items use: the text editor, the font and colour
 * chooser that it opens, and the choice between cutting the selected caliper and cutting all of
 * them. Each class builds a fresh QDialog in CreateDialogWindow, and DoModal runs it, deletes it
 * and returns IDOK or IDCANCEL. Results reach the class's public fields only through a handler on
 * accepted, so a cancelled run leaves them as they were.
 */
#include "zave/document/item_dialogs.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/draw/gdi.h"
#include "zave/widgets/ui_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QIcon>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

using zave::docview::SetControlId;
using zave::widgets::DlgText;
using zave::widgets::ToColorRef;
using zave::widgets::ToQColor;

namespace {

QDialogButtonBox* AddOkCancel(QDialog* dialog, QBoxLayout* layout, UINT templateId, const char* cancel)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* no = buttons->button(QDialogButtonBox::Cancel);
    // The buttons get the IDOK and IDCANCEL ids and their texts from the template; OK is the
    // default button, so Enter accepts.
    SetControlId(ok, IDOK);
    SetControlId(no, IDCANCEL);
    ok->setText(DlgText(templateId, IDOK, "OK"));
    no->setText(DlgText(templateId, IDCANCEL, cancel));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

int RunModal(QDialog* made)
{
    // The dialog is owned here and deleted on return, after the accepted handlers have copied
    // their values out; any close other than accept counts as IDCANCEL.
    std::unique_ptr<QDialog> dialog(made);
    return dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace

// ---- text dialog ---------------------------------------------------------------------------

CTextDialog::CTextDialog(const LOGFONTA& font, const std::string& text, COLORREF color, QWidget* parent)
    : m_LogFont(font), m_Text(text), m_Color(color), parent_(parent)
{
    // The height is turned into points with its sign flipped, because the font chooser reads only
    // a positive height as a point size.
    m_LogFont.lfHeight = -LogicalToPoints(m_LogFont.lfHeight);
}

QDialog* CTextDialog::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(kTemplate, "caption", "Text"));
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QPlainTextEdit(QString::fromStdString(m_Text), dialog);
    SetControlId(edit, kTextEdit);
    edit->setMinimumSize(300, 120);
    layout->addWidget(edit);
    auto* font = new QPushButton(DlgText(kTemplate, kFontButton, "&Font..."), dialog);
    SetControlId(font, kFontButton);
    // Not an auto-default button, so OK stays the default button while the font button has focus.
    font->setAutoDefault(false);
    QObject::connect(font, &QPushButton::clicked, dialog, [this] { ChooseFont(); });
    auto* row = new QHBoxLayout;
    row->addWidget(font);
    row->addStretch();
    layout->addLayout(row);
    AddOkCancel(dialog, layout, kTemplate, "Cancel");
    // The text is copied out only on accept.
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, edit] { m_Text = edit->toPlainText().toStdString(); });
    edit->setFocus();
    return dialog;
}

int CTextDialog::DoModal() { return RunModal(CreateDialogWindow()); }

BOOL CTextDialog::ChooseFont()
{
    CItemFontDialog chooser(m_LogFont, m_Color, parent_);
    // The font and colour are taken only on OK; TRUE means they changed.
    if (chooser.DoModal() != IDOK)
        return FALSE;
    m_LogFont = chooser.m_LogFont;
    m_Color = chooser.m_Color;
    return TRUE;
}

// ---- font chooser --------------------------------------------------------------------------

CItemFontDialog::CItemFontDialog(const LOGFONTA& font, COLORREF color, QWidget* parent)
    : m_LogFont(font), m_Color(color), parent_(parent)
{
}

QDialog* CItemFontDialog::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(QObject::tr("Font"));
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    LOGFONTA start = m_LogFont;
    // A face read from a file may fill every byte; this copy ends within the array before it is
    // passed on as a string.
    start.lfFaceName[LF_FACESIZE - 1] = '\0';
    auto* face = new QFontComboBox(dialog);
    SetControlId(face, kFaceCombo);
    face->setFontFilters(QFontComboBox::ScalableFonts);
    if (start.lfFaceName[0])
        face->setCurrentFont(QFont(QString::fromStdString(zave::draw::MapFaceName(start.lfFaceName))));
    form->addRow(QObject::tr("Font:"), face);
    auto* size = new QSpinBox(dialog);
    SetControlId(size, kSizeSpin);
    size->setRange(4, 144);
    // A height that is not positive starts the spin box at 12; the box allows 4 to 144.
    size->setValue(start.lfHeight > 0 ? int(start.lfHeight) : 12);
    form->addRow(QObject::tr("Size:"), size);

    const auto check = [dialog, layout](const char* text, int id, bool on) {
        auto* box = new QCheckBox(QObject::tr(text), dialog);
        SetControlId(box, id);
        box->setChecked(on);
        layout->addWidget(box);
        return box;
    };
    // Bold is on for any weight from FW_BOLD up; on accept the weight becomes FW_BOLD or
    // FW_NORMAL, so a stored 600 comes back as 400.
    QCheckBox* bold = check("Bold", kBoldCheck, start.lfWeight >= FW_BOLD);
    QCheckBox* italic = check("Italic", kItalicCheck, start.lfItalic != 0);
    QCheckBox* underline = check("Underline", kUnderlineCheck, start.lfUnderline != 0);
    QCheckBox* strike = check("Strikeout", kStrikeOutCheck, start.lfStrikeOut != 0);

    auto* colour = new QPushButton(QObject::tr("Color..."), dialog);
    SetControlId(colour, kColorButton);
    colour->setAutoDefault(false);
    // The pending colour is shared by the swatch painter and the button handler; m_Color changes
    // only on accept.
    auto chosen = std::make_shared<COLORREF>(m_Color);
    const auto paint = [colour, chosen] {
        QPixmap swatch(14, 14);
        swatch.fill(ToQColor(*chosen));
        colour->setIcon(QIcon(swatch));
    };
    paint();
    QObject::connect(colour, &QPushButton::clicked, dialog, [dialog, chosen, paint] {
        const QColor picked = QColorDialog::getColor(ToQColor(*chosen), dialog);
        if (picked.isValid()) {
            *chosen = ToColorRef(picked);
            paint();
        }
    });
    layout->addWidget(colour);
    AddOkCancel(dialog, layout, 0, "Cancel");

    // The family is read after the stored face was set, so the comparison later tells whether the
    // user picked another face.
    const QString shownFace = face->currentFont().family();
    QObject::connect(dialog, &QDialog::accepted, dialog, [=, this] {
        // An untouched face keeps its stored name ("Arial" is shown as the face drawn for it).
        if (face->currentFont().family() != shownFace) {
            const QByteArray name = face->currentFont().family().toLatin1();
            // The buffer is cleared first, and at most LF_FACESIZE - 1 bytes are copied, so the
            // name always ends within it; a longer family is cut.
            std::memset(m_LogFont.lfFaceName, 0, sizeof m_LogFont.lfFaceName);
            std::strncpy(m_LogFont.lfFaceName, name.constData(), LF_FACESIZE - 1);
        }
        // The size is stored as positive points; the text item converts it to logical units.
        m_LogFont.lfHeight = size->value();
        m_LogFont.lfWeight = bold->isChecked() ? FW_BOLD : FW_NORMAL;
        m_LogFont.lfItalic = italic->isChecked() ? 1 : 0;
        m_LogFont.lfUnderline = underline->isChecked() ? 1 : 0;
        m_LogFont.lfStrikeOut = strike->isChecked() ? 1 : 0;
        m_Color = *chosen;
    });
    return dialog;
}

int CItemFontDialog::DoModal() { return RunModal(CreateDialogWindow()); }

// ---- cut calipers --------------------------------------------------------------------------

QDialog* CCalipersSelectionDialog::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(kTemplate, "caption", "Cut Calipers"));
    auto* layout = new QVBoxLayout(dialog);
    auto* group = new QButtonGroup(dialog);
    auto* selected = new QRadioButton(DlgText(kTemplate, kCutSelected, "Cut the selected CALIPER"), dialog);
    auto* all = new QRadioButton(DlgText(kTemplate, kCutAll, "Cut all CALIPERS"), dialog);
    SetControlId(selected, kCutSelected);
    SetControlId(all, kCutAll);
    group->addButton(selected, 0);
    group->addButton(all, 1);
    (m_Choice == 1 ? all : selected)->setChecked(true);
    layout->addWidget(selected);
    layout->addWidget(all);
    AddOkCancel(dialog, layout, kTemplate, "CANCEL");
    // Only button id 1 gives 1; anything else, including no checked button, gives 0.
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, group] { m_Choice = group->checkedId() == 1 ? 1 : 0; });
    return dialog;
}

int CCalipersSelectionDialog::DoModal() { return RunModal(CreateDialogWindow()); }
