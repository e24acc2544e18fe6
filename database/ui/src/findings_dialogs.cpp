// The findings dialog and its pages.

#include "zave/database/ui/findings_dialogs.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include "zave/docview/app.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zave::dbui;
using zave::docview::SetControlId;

// ---- New option -------------------------------------------------------------------------------

CNewLaudoOptionDlg::CNewLaudoOptionDlg(QWidget* parent) : CDbDialog(IDD_NEW_LAUDO_OPTION, parent)
{
    // Each text is looked up by this template and a key, and the third argument is the English
    // text to use by default.
    const UINT t = IDD_NEW_LAUDO_OPTION;
    setWindowTitle(DlgText(t, "caption", "New Tag"));
    m_Edit = Edit(this, 1018);
    m_Edit->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(this, DlgText(t, "label_description", "Description")));
    layout->addWidget(m_Edit);
    layout->addLayout(OkCancelRow(this, t));
}

BOOL CNewLaudoOptionDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    // Whatever the caller put in m_Name before DoModal is shown for editing.
    m_Edit->setText(m_Name);
    return TRUE;
}

void CNewLaudoOptionDlg::OnOK()
{
    // The text is copied before the base OnOK closes the dialog, so m_Name still holds it after
    // DoModal returns IDOK, which is where OnAdd reads it.
    m_Name = m_Edit->text();
    CDbDialog::OnOK();
}

// ---- Option pages -----------------------------------------------------------------------------

CLaudoOptionPage::CLaudoOptionPage(QWidget* parent, int category, const Ids& ids)
    : CLaudoDlgTab(parent), m_Editor(nullptr, nullptr, category)
{
    // The editor starts with no set and no recordset, so it counts zero options until SetData
    // replaces it. SetData keeps the category given here, so the page keeps one category for its
    // whole life.
    m_List = new QListWidget(this);
    SetControlId(m_List, ids.list);
    // The template id together with the button's own id picks the button's text.
    QPushButton* add = Button(this, ids.add, DlgText(ids.templateId, ids.add, "Add"));
    QPushButton* remove = Button(this, ids.remove, DlgText(ids.templateId, ids.remove, "Delete"));
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    // A check mark the user sets or clears is the option's value for the study.
    connect(m_List, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // The row works as the editor's index because Refill adds one item per option in the
        // editor's order and nothing reorders the list. Check states set during Refill do not
        // reach here, because signals are blocked then.
        m_Editor.SetChecked(m_List->row(item), item->checkState() == Qt::Checked);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_List, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
}

void CLaudoOptionPage::SetData(TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId)
{
    // The editor is rebuilt over the new set and recordset with the category it already had, and
    // then the list is drawn again from it.
    m_pSet = set;
    m_pRecordset = recordset;
    m_StudyId = studyId;
    m_Editor = CLaudoCategoryEditor(set, recordset, m_Editor.GetCategory());
    Refill();
}

void CLaudoOptionPage::Refill()
{
    // The blocker keeps clear() and setCheckState from raising itemChanged while the list is
    // filled. Without it, filling would call SetChecked and write values back into the set.
    const QSignalBlocker blocker(m_List);
    m_List->clear();
    for (int i = 0; i < m_Editor.Count(); ++i) {
        auto* item = new QListWidgetItem(m_Editor.Name(i), m_List);
        // A study not yet in the database has nowhere to keep its findings: its marks stay
        // as they are until it is saved.
        if (m_StudyId >= 0)
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // A study with a negative id still shows each loaded mark, but the user cannot change it.
        item->setCheckState(m_Editor.Checked(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void CLaudoOptionPage::OnAdd()
{
    CNewLaudoOptionDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // Add inserts the option into the database and appends it to the set in memory. If it returns
    // FALSE, because there is no recordset or the insert was refused, the list is left as it was.
    if (m_Editor.Add(dialog.m_Name))
        Refill();
}

void CLaudoOptionPage::OnDelete()
{
    // Nothing is deleted unless the current row is also selected. A current row that is left over
    // after the selection was cleared does not count.
    const int row = m_List->currentRow();
    if (row < 0 || !m_List->currentItem() || !m_List->currentItem()->isSelected())
        return;
    const QString question = DlgText(IDD_LAUDO_CHECKLIST, "msg_delete", "Do you wan't to delete this option?");
    if (MessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Every option of that name goes, so the page is shown again from the set.
    if (m_Editor.Delete(row))
        Refill();
}

// The control ids and template of the checklist page. The page stays empty until the dialog calls
// SetData.
CLaudoCheckList::CLaudoCheckList(int category, QWidget* parent)
    : CLaudoOptionPage(parent, category, {1279, 1278, 1277, IDD_LAUDO_CHECKLIST})
{
}

// Unlike the checklist page, this tab is filled from the shared set as soon as it is built.
CLaudoInterrupTab::CLaudoInterrupTab(int category, TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId,
                                     QWidget* parent)
    : CLaudoOptionPage(parent, category, {1284, 1285, 1286, IDD_LAUDO_INTERRUPT_TAB})
{
    SetData(set, recordset, studyId);
}

// SaveStudyValues writes every category of the shared set, not just this tab's category.
void CLaudoInterrupTab::SaveValues()
{
    // A study without an id has nowhere to keep its values.
    if (m_pSet && m_pRecordset && m_StudyId >= 0)
        m_pRecordset->SaveStudyValues(*m_pSet, m_StudyId);
}

// ---- Interruption page ------------------------------------------------------------------------

CLaudoInterrupciones::CLaudoInterrupciones(QWidget* parent) : CLaudoDlgTab(parent)
{
    // The tabs themselves are created by SetData.
    m_Tabs = new QTabWidget(this);
    SetControlId(m_Tabs, 1283);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Tabs);
}

void CLaudoInterrupciones::SetData(TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId)
{
    const UINT t = IDD_LAUDO_INTERRUPTIONS;
    const std::array<QString, 4> names = {DlgText(t, "tab_general", "General"), DlgText(t, "tab_critic", "Critical"),
                                          DlgText(t, "tab_pressure", "Pressure"), DlgText(t, "tab_ecg", "ECG")};
    for (int i = 0; i < 4; ++i) {
        // A tab made by an earlier call is kept with the set, recordset and study it was given at
        // that time.
        if (m_Pages[std::size_t(i)])
            continue;
        // Tab i edits category i, so the four tabs use categories 0 to 3. The dialog's two
        // checklist pages use categories 4 and 5.
        m_Pages[std::size_t(i)] = new CLaudoInterrupTab(i, set, recordset, studyId, m_Tabs);
        m_Tabs->addTab(m_Pages[std::size_t(i)], names[std::size_t(i)]);
    }
    m_Tabs->setCurrentIndex(0);
}

void CLaudoInterrupciones::SaveValues()
{
    for (CLaudoInterrupTab* page : m_Pages) {
        if (page)
            page->SaveValues();
    }
}

// ---- Findings dialog --------------------------------------------------------------------------

CLaudoDlg::CLaudoDlg(QWidget* parent) : CDbDialog(IDD_LAUDO, parent)
{
    const UINT t = IDD_LAUDO;
    setWindowTitle(DlgText(t, "caption", "Findings"));
    // The size is fixed because every child below is placed at absolute coordinates. The list
    // spans x 10 to 135, the pages x 145 to 535, and the buttons x 300 to 535 at y 372 to 402, all
    // inside 550 by 410.
    setFixedSize(550, 410);
    m_Categories = new QListWidget(this);
    SetControlId(m_Categories, 1275);
    m_Categories->setGeometry(10, 15, 125, 350);
    m_Categories->setWordWrap(true);
    m_Categories->setSpacing(3);  // an entry of two lines stays one entry to the eye
    m_Categories->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_Categories, &QListWidget::currentRowChanged, this, [this](int row) { OnCategoryChanged(row); });
    auto* interruptions = new CLaudoInterrupciones(this);
    auto* pressure = new CLaudoCheckList(4, this);
    auto* rate = new CLaudoCheckList(5, this);
    // The order must not change. The index in m_Pages is the row in m_Categories, and OnInitDialog
    // casts page 0 to the interruption page and pages 1 and 2 to checklists.
    m_Pages = {interruptions, pressure, rate};
    for (CLaudoDlgTab* page : m_Pages) {
        page->setGeometry(145, 15, 390, 350);
        // Every page starts hidden, and OnInitDialog shows page 0.
        page->hide();
    }
    auto* buttons = new QWidget(this);
    buttons->setLayout(OkCancelRow(this, t));
    buttons->layout()->setContentsMargins(0, 0, 0, 0);
    buttons->setGeometry(300, 372, 235, 30);
}

CLaudoDlg::~CLaudoDlg() = default;

void CLaudoDlg::SetStudy(CZaveDatabase* database, int studyId)
{
    // The dialog owns the recordset. Without a database the pages get a null recordset, so adding,
    // deleting and saving options all do nothing.
    m_pRecordset = database ? std::make_unique<CDB_Laudo>(database) : nullptr;
    m_StudyId = studyId;
}

BOOL CLaudoDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    const UINT t = IDD_LAUDO;
    if (m_pRecordset) {
        try {
            // Each row is filed into m_Options by its own category column, so this one call fills
            // every page. If it fails, the failure is reported and the pages show whatever had
            // been read before it.
            m_pRecordset->LoadOptions(m_Options, m_StudyId, -1);
        } catch (const CDBException& e) {
            ReportStatementFailure(e);
        }
    }
    // All three pages share m_Options and the one recordset, and each page edits only its own
    // category within the set.
    static_cast<CLaudoInterrupciones*>(m_Pages[0])->SetData(&m_Options, m_pRecordset.get(), m_StudyId);
    static_cast<CLaudoCheckList*>(m_Pages[1])->SetData(&m_Options, m_pRecordset.get(), m_StudyId);
    static_cast<CLaudoCheckList*>(m_Pages[2])->SetData(&m_Options, m_pRecordset.get(), m_StudyId);
    // Entry i shows page i: the list keeps the order it is given.
    const QSignalBlocker blocker(m_Categories);
    m_Categories->clear();
    m_Categories->addItem(DlgText(t, "item_interruption", "Interruption"));
    m_Categories->addItem(DlgText(t, "item_pressure", "Reposta Pressórica"));
    m_Categories->addItem(DlgText(t, "item_rate", "Reposta Cronotrópica"));
    // Each entry as tall as its name wrapped to the list's width: a long name takes two lines
    // instead of being cut short.
    const QFontMetrics metrics(m_Categories->font());
    // This is the margin on each side of the text: the style's focus-frame margin plus one pixel.
    const int margin = m_Categories->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_Categories) + 1;
    // For example, with a frame width of 1 and the spacing of 3 set in the constructor, the width
    // is 125 − 2 − 6 = 117.
    const int itemWidth = m_Categories->width() - 2 * m_Categories->frameWidth() - 2 * m_Categories->spacing();
    for (int i = 0; i < m_Categories->count(); ++i) {
        QListWidgetItem* item = m_Categories->item(i);
        // The height of 1000 is only a tall bound, so the text wraps by width alone and the
        // rectangle returned gives the height actually needed.
        const QRect text =
            metrics.boundingRect(QRect(0, 0, itemWidth - 2 * margin, 1000), Qt::TextWordWrap, item->text());
        item->setSizeHint(QSize(itemWidth, text.height() + 2 * margin));
    }
    // The blocker is still in scope here, so setCurrentRow does not call OnCategoryChanged. The
    // current page and its visibility are therefore set by hand.
    m_Categories->setCurrentRow(0);
    m_CurrentPage = 0;
    m_Pages[0]->show();
    return FALSE;
}

void CLaudoDlg::OnCategoryChanged(int index)
{
    // Rows outside the pages are ignored, including the -1 that the list reports when it has no
    // current row.
    if (index < 0 || index >= int(m_Pages.size()))
        return;
    // Only the page that was shown is hidden, which keeps exactly one page visible.
    m_Pages[std::size_t(m_CurrentPage)]->hide();
    m_CurrentPage = index;
    m_Pages[std::size_t(m_CurrentPage)]->show();
}

void CLaudoDlg::OnOK()
{
    // Every page stores its values before the base OnOK closes the dialog.
    for (CLaudoDlgTab* page : m_Pages)
        page->SaveValues();
    CDbDialog::OnOK();
}
