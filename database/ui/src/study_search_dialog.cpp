// The study search.

#include "zave/database/ui/study_dialogs.h"
#include "zave/core/helpers.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"
#include "grid_support.h"

#include "zave/docview/wnd.h"
#include "zave/draw/gdi.h"
#include "zave/grid/grid_ctrl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace zave::dbui;
using zave::docview::SetControlId;

namespace {

// Builds the study search dialog: four text filters, two month/day/year sets of date edits each
// with an up-down control, a read-only grid, and delete, view and close buttons. OnInitDialog
// fills the grid with every short study row and sets the dates to a span running from one year
// back to today. Search checks the dates with MakeStudySearchRange, runs GetStudiesFiltered and
// refills the grid through Fill only when the call succeeds. Fill stores each row's type and study
// id as item data in columns 0 and 1, and SelectedRowStudy reads the id back for OnOK and
// OnDeleteStudy. Arrow clicks and arrow keys both go through OnDateStep.
constexpr UINT kStrType = 2262;
constexpr UINT kStrDate = 2263;
constexpr UINT kStrPatientId = 2264;
constexpr UINT kStrPatientName = 2265;
constexpr UINT kStrReferral = 2266;
// Fill calls ExpandToFit only once the row count exceeds this, that is with the header and at
// least ten studies.
constexpr int kSpreadAbove = 10;  // rows, the header's included, beyond which the list fills the grid

// The range of each date box, in the order of SearchDateBox.
constexpr std::array<std::pair<int, int>, 6> kDateRanges = {
    {{1, 12}, {1, 31}, {1850, 2300}, {1, 12}, {1, 31}, {1850, 2300}}};

// An up-down control beside a date edit: its arrows (and the arrow keys in the edit) ask the
// dialog before the number changes.
class UpDown : public QWidget {
public:
    // The control changes no edit itself. It only passes +1 or -1 to onStep, and auto-repeat sends
    // repeated steps while an arrow is held.
    UpDown(QWidget* parent, int id, std::function<void(int)> onStep) : QWidget(parent), m_OnStep(std::move(onStep))
    {
        SetControlId(this, id);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& [arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setFixedSize(16, 11);
            button->setAutoRepeat(true);
            // Structured bindings cannot be captured directly before C++20, so the step is copied
            // into s.
            connect(button, &QToolButton::clicked, this, [this, s = step] { m_OnStep(s); });
            layout->addWidget(button);
        }
    }

private:
    std::function<void(int)> m_OnStep;
};

class DateEdit : public QLineEdit {
public:
    DateEdit(QWidget* parent, int id) : QLineEdit(parent)
    {
        SetControlId(this, id);
        // The validator admits up to four digits and also the empty text, so a box is either blank
        // or a number that toInt can read.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
        setAlignment(Qt::AlignRight);
        setFixedWidth(44);
    }
    std::function<void(int)> onStep;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Up and Down are consumed here only when a step handler is set; every other key, and
        // these keys without a handler, reach the normal edit.
        if (onStep && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            onStep(event->key() == Qt::Key_Up ? 1 : -1);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// The two type pictures as one strip, left to right: 0 a recording of one file, 1 of stages.
QImage TypeStrip()
{
    // The strip is filled with white, the same colour OnInitDialog hands to m_Images.Add beside
    // it.
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.drawPixmap(0, 0, DialogIcon("study_recorded").pixmap(16, 16));
    painter.drawPixmap(16, 0, DialogIcon("study_stages").pixmap(16, 16));
    return strip;
}

}  // namespace

CSearchTest::CSearchTest(QWidget* parent) : CDbDialog(kTemplate, parent)
{
    const UINT t = kTemplate;
    // These ids are the same ones listed in filterIds, so each label finds its text under its
    // edit's id.
    m_PatientId = Edit(this, 1127);
    m_PatientName = Edit(this, 1124);
    m_FamilyName = Edit(this, 1142);
    m_Referral = Edit(this, 1128);
    QPushButton* searchButton = Button(this, 1125, DlgText(t, 1125, "Search"));
    connect(searchButton, &QPushButton::clicked, this, [this] { OnSearch(); });

    auto* group = new QGroupBox(DlgText(t, "group_search", "Search Options"), this);
    auto* fields = new QGridLayout(group);
    const std::pair<const char*, QLineEdit*> filters[] = {
        {"Patient ID", m_PatientId}, {"Patient Name", m_PatientName}, {"Family Name", m_FamilyName},
        {"Referral Name", m_Referral}};
    const int filterIds[] = {1127, 1124, 1142, 1128};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(Label(group, DlgText(t, filterIds[i], filters[i].first)), i, 0);
        fields->addWidget(filters[i].second, i, 1, 1, 4);
    }
    for (int side = 0; side < 2; ++side) {
        // The From side is placed at row 4 and the To side at row 6, each with its label one row
        // lower.
        const int row = 4 + side * 2;
        fields->addWidget(Label(group, side == 0 ? DlgText(t, "label_from", "From") : DlgText(t, "label_to", "To")),
                          row + 1, 0);
        QWidget* boxes[3] = {};  // month, day, year: the order of SearchDateBox
        for (int k = 0; k < 3; ++k) {
            // The index runs From month, day, year, then To month, day, year, so To year is 5, the
            // same order as kDateRanges.
            const int index = side * 3 + k;
            auto* holder = new QWidget(group);
            auto* pair = new QHBoxLayout(holder);
            pair->setContentsMargins(0, 0, 6, 0);
            pair->setSpacing(0);
            auto* edit = new DateEdit(holder, kDateEdits[std::size_t(index)]);
            const auto box = SearchDateBox(index);
            edit->onStep = [this, box](int step) { OnDateStep(box, step); };
            m_Dates[std::size_t(index)] = edit;
            pair->addWidget(edit);
            pair->addWidget(new UpDown(holder, kDateArrows[std::size_t(index)],
                                       [this, box](int step) { OnDateStep(box, step); }));
            boxes[k] = holder;
        }
        // The boxes are built month, day, year but handed to AddDateBoxes with the day first.
        AddDateBoxes(fields, row, 1, boxes[1], boxes[0], boxes[2]);
    }
    fields->setColumnStretch(4, 1);
    fields->addWidget(searchButton, 7, 4, Qt::AlignRight);

    m_Grid = new CGridCtrl(1, 5, 1, 0, this);
    SetControlId(m_Grid, 1126);
    m_Grid->setMinimumSize(560, 260);
    // A click in the grid selects its row; nothing else follows from it here.
    AddCommand(1126, [] {});

    QPushButton* view = Button(this, 1, DlgText(t, 1, "View Details"));
    view->setDefault(true);
    QPushButton* remove = Button(this, 3, DlgText(t, 3, "Delete Study Data"));
    QPushButton* close = Button(this, 2, DlgText(t, 2, "Close"));
    connect(view, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteStudy(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(view);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_Grid, 1);
    layout->addLayout(buttons);
}

BOOL CSearchTest::OnInitDialog()
{
    // The image list and grid look are set before the database check, so the grid is ready even
    // when no list can be read.
    CDbDialog::OnInitDialog();
    m_Images.Create(16, 16);
    m_Images.Add(TypeStrip(), RGB(255, 255, 255));
    m_Grid->SetImageList(&m_Images);
    m_Grid->SetEditable(FALSE);
    m_Grid->SetTextBkColor(kLightYellow);
    // Without a database the dialog returns FALSE, leaving the grid without rows and the date
    // boxes blank.
    if (!m_pDatabase)
        return FALSE;
    try {
        CDB_StudiesShort studies(m_pDatabase);
        studies.GetStudiesShort();
        Fill(ReadStudyRows(studies));
    } catch (const CDBException& e) {
        // The dialog opens without its list and dates. The user hears of it over the dialog as
        // soon as it is up, not through the program's database reports, which wait for the
        // dialog to close and would then tell it again.
        LogDatabaseError(e.m_strError, e.m_strStatement);
        TellOverDialog(StudiesUnreadMessage(StudyListRead::Opening, e.m_strError));
        return FALSE;
    }
    const QDate today = QDate::currentDate();
    // The default span runs from the same month and day one year back to today, so year Y puts Y-1
    // in the From year box.
    SetDateTexts({QString::number(today.month()), QString::number(today.day()), QString::number(today.year() - 1),
                  QString::number(today.month()), QString::number(today.day()), QString::number(today.year())});
    return TRUE;
}

SearchDateTexts CSearchTest::GetDateTexts() const
{
    SearchDateTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_Dates[i]->text().trimmed();
    return texts;
}

void CSearchTest::SetDateTexts(const SearchDateTexts& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_Dates[i]->setText(texts[i]);
}

bool CSearchTest::OnDateStep(SearchDateBox box, int step)
{
    // All six texts are read because SearchDateStepAllowed rebuilds the whole side, not just the
    // stepped box.
    SearchDateTexts texts = GetDateTexts();
    const std::size_t i = std::size_t(box);
    bool isNumber = false;
    const int value = texts[i].toInt(&isNumber);
    const auto [low, high] = kDateRanges[i];
    // A blank box jumps straight to its low bound, whichever way the step goes, and skips the
    // calendar check. For example, an empty day box becomes 1.
    const int next = isNumber ? value + step : low;
    // A refused step leaves the text as it was; the callers here ignore the returned result.
    if (next < low || next > high || (isNumber && !SearchDateStepAllowed(texts, box, step)))
        return false;
    texts[i] = QString::number(next);
    m_Dates[i]->setText(texts[i]);
    return true;
}

void CSearchTest::OnSearch()
{
    // A grid holding only its header row means nothing matched. The message appears only after a
    // search that actually ran.
    if (Search() && m_Grid->GetRowCount() <= 1)
        MessageBox(ResText(kNoStudyMatchesText), MB_OK | MB_ICONINFORMATION);
}

bool CSearchTest::Search()
{
    if (!m_pDatabase)
        return false;
    const SearchDateTexts d = GetDateTexts();
    const auto box = [&d](SearchDateBox b) { return d[std::size_t(b)]; };
    // The dates are checked here as well, because GetStudiesFiltered returns FALSE with no reason
    // for an impossible date, and the user should get the calendar message rather than a database
    // one.
    if (!MakeStudySearchRange(box(SearchDateBox::FromDay), box(SearchDateBox::FromMonth), box(SearchDateBox::FromYear),
                              box(SearchDateBox::ToDay), box(SearchDateBox::ToMonth), box(SearchDateBox::ToYear))
             .valid) {
        // The list stays as it was.
        MessageBox(ResText(kDatesNotInCalendarText), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CDB_StudiesShort studies(m_pDatabase);
    QString why;
    if (!studies.GetStudiesFiltered(m_PatientId->text(), m_PatientName->text(), m_FamilyName->text(),
                                    m_Referral->text(), box(SearchDateBox::FromDay), box(SearchDateBox::FromMonth),
                                    box(SearchDateBox::FromYear), box(SearchDateBox::ToDay),
                                    box(SearchDateBox::ToMonth), box(SearchDateBox::ToYear), &why)) {
        // The list stays as it was: the user learns that it is not the answer to this search.
        LogDatabaseError(why, QStringLiteral("GetStudiesFiltered"));
        MessageBox(QString::fromStdString(StudiesUnreadMessage(StudyListRead::Search, why)),
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The grid is cleared only after the call succeeds, so a failed search keeps the previous
    // list.
    m_Grid->DeleteAllItems();
    Fill(ReadStudyRows(studies));
    return true;
}

void CSearchTest::Fill(const std::vector<StudyListRow>& rows)
{
    constexpr UINT kCell = DT_VCENTER | DT_SINGLELINE;
    // Fill rebuilds the header on each call and then grows the grid by one row per study.
    m_Grid->SetRowCount(1);
    m_Grid->SetColumnCount(5);
    m_Grid->SetFixedRowCount(1);
    m_Grid->SetFixedColumnCount(0);
    const UINT headers[] = {kStrType, kStrDate, kStrPatientId, kStrPatientName, kStrReferral};
    for (int c = 0; c < 5; ++c) {
        m_Grid->SetItemText(0, c, ResText(headers[c]).toStdString());
        m_Grid->SetItemFormat(0, c, DT_CENTER | kCell | DT_END_ELLIPSIS);
    }
    int r = 1;
    for (const StudyListRow& row : rows) {
        m_Grid->SetRowCount(r + 1);
        // Picture 0 is used for type 0 and picture 1 for any other type; the raw type is kept as
        // the cell's data.
        m_Grid->SetItemImage(r, 0, row.type != 0 ? 1 : 0);
        m_Grid->SetItemData(r, 0, row.type);
        m_Grid->SetItemFormat(r, 0, DT_CENTER | kCell);
        m_Grid->SetItemText(r, 1, StudyListDateText(row.date).toStdString());
        // The study id rides on column 1, where SelectedRowStudy reads it back with GVIF_PARAM.
        m_Grid->SetItemData(r, 1, row.id);
        m_Grid->SetItemFormat(r, 1, DT_CENTER | kCell | DT_END_ELLIPSIS);
        const QString* texts[] = {&row.dni, &row.patient, &row.referring};
        for (int c = 2; c < 5; ++c) {
            m_Grid->SetItemText(r, c, texts[c - 2]->toStdString());
            m_Grid->SetItemFormat(r, c, DT_LEFT | kCell | DT_END_ELLIPSIS);
        }
        ++r;
    }
    m_Grid->SetRowListMode(TRUE);
    m_Grid->AutoSize();
    // The header is made half again as tall as AutoSize left it, so 20 becomes 30.
    m_Grid->SetRowHeight(0, m_Grid->GetRowHeight(0) * 3 / 2);
    if (m_Grid->GetRowCount() > kSpreadAbove)
        m_Grid->ExpandToFit();
    m_Grid->ResetScrollBars();
    m_Grid->viewport()->update();
}

int CSearchTest::SelectedRowStudy()
{
    const int row = FirstSelectedRow(*m_Grid);
    // Row 0 is the header, so no selection, or a header-only selection, gives -1.
    if (row <= 0)
        return -1;
    GridItem item;
    if (!m_Grid->GetCellItem(&item, row, 1, GVIF_PARAM))
        return -1;
    return int(item.data);
}

void CSearchTest::OnOK()
{
    m_SelectedId = SelectedRowStudy();
    if (m_SelectedId < 0) {
        // Nothing chosen: as Close.
        reject();
        return;
    }
    CDbDialog::OnOK();
}

void CSearchTest::OnDeleteStudy()
{
    const int study = SelectedRowStudy();
    if (study < 0) {
        MessageBox(ResText(kChooseStudyToDeleteText), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The question names the study as the list shows it: its patient and its date.
    const int row = FirstSelectedRow(*m_Grid);
    const std::string patient = m_Grid->GetItemText(row, 3);
    const std::string date = m_Grid->GetItemText(row, 1);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter at this question deletes nothing.
    if (MessageBox(QString::fromStdString(FormatResourceString(kDeleteQuestion, patient.c_str(), date.c_str()) + "\n\n" +
                                          FormatResourceString(kDeleteHoldersAskedText)),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Without a database nothing is deleted, and the Search below also returns at once.
    if (m_pDatabase) {
        QString refused;
        QString leftover;
        if (!DeleteStoredStudy(m_pDatabase, study, &refused, &leftover))
            MessageBox(QString::fromStdString(FormatResourceString(kStrStudyNotDeleted, refused.toStdString().c_str())),
                       MB_OK | MB_ICONSTOP);
        else if (!leftover.isEmpty())
            MessageBox(QString::fromStdString(FormatResourceString(kStrStudyFilesLeft, leftover.toStdString().c_str())),
                       MB_OK | MB_ICONEXCLAMATION);
    }
    // The list is read again after both success and refusal. Search is called directly rather than
    // OnSearch, so an emptied list brings no no-match message.
    Search();
}
