/*
 * A modal Qt dialog that edits a stress-test report. report_ holds the data and texts, and the
 * dialog mirrors them into widgets that it finds by object name. Run maximises and shows the form.
 * FormShow then loads the report, and Refresh copies texts, values, flags, memos and charts into
 * the widgets while refreshing_ is raised. An event filter passes pointer moves to Emphasis and
 * restyles the buttons when the bold set changes. done saves before closing and asks the user
 * before discarding. RunFrmStress builds, runs and deletes one form per call.
 */
#include "zave/lodamir/frm_stress.h"

#include "charts.h"

#include <zave/log.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>

#include <climits>

namespace zave::report {

namespace {

// Turns a table name into the QString that findChild expects.
QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

// Edits a copy of the palette and sets it back, so only the given role changes.
void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void PhraseComboBox::showPopup()
{
    // This signal is emitted before the base class opens the list, so a directly connected slot
    // can still change the items that show.
    emit DropDown();
    QComboBox::showPopup();
}

int PhraseComboBox::SelectedIndex() const
{
    const int index = currentIndex();
    // Returns -1 when the edit text differs from the current item. For example, with item "Foo" at
    // index 2 and "Fo" typed, the result is -1.
    return index >= 0 && itemText(index) == currentText() ? index : -1;
}

ArrowSpinBox::ArrowSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The fields have no limits of their own: any whole number the exchange file holds shows.
    setRange(INT_MIN, INT_MAX);
    setFixedWidth(76);
}

void ArrowSpinBox::SetTypingLocked(bool locked)
{
    // Only the text field becomes read-only. The spin box itself is not set read-only.
    lineEdit()->setReadOnly(locked);
}

// ---------------------------------------------------------------------------------------------

TFrmStress::TFrmStress(ReportPaths paths, QWidget* parent) : QDialog(parent), report_(std::move(paths))
{
    setObjectName(QStringLiteral("FrmStress"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(report_.Caption());
    // Report errors are routed through ShowMessage, which both logs them and shows them.
    report_.SetMessageSink([this](const QString& text) { ShowMessage(text); });
    BuildForm();
    resize(1005, 712);
    setModal(true);
}

TFrmStress::~TFrmStress() = default;

int TFrmStress::Run()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    // show comes before FormShow so that messages raised while loading can use the visible form as
    // their parent. exec then blocks until done.
    show();
    FormShow();
    return exec();
}

void TFrmStress::FormShow()
{
    report_.FormShow();
    pages_->setCurrentIndex(report_.PageIndex());
    // The lists and the delete buttons' hint in the language the exchange file chose.
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        RefreshPhraseList(g, false);
        // A phrase group whose delete button is missing gets no hint.
        if (auto* remove = findChild<QToolButton*>(QString::fromLatin1(PhraseGroups()[g].deleteButton)))
            remove->setToolTip(report_.Translator().GetTranslate(119));
    }
    Refresh();
}

void TFrmStress::ShowMessage(const QString& text)
{
    log::Warning(text.toStdString());
    // When the form is hidden, the box gets no parent instead of attaching to an invisible window.
    QMessageBox::critical(isVisible() ? this : nullptr, windowTitle().trimmed(), text);
}

void TFrmStress::done(int result)
{
    // closing_ blocks re-entry while a message box is open inside done. It is cleared again when
    // the user declines, so a later close tries again.
    if (closing_)
        return;
    closing_ = true;
    QString error;
    if (!report_.SaveOnClose(&error)) {
        log::Error(error.toStdString());
        const auto answer = QMessageBox::critical(
            this, windowTitle().trimmed(),
            error + QStringLiteral("\n\nThe findings were not saved. Close the report editor anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            closing_ = false;
            return;
        }
    } else if (!report_.WillSaveFindings()) {
        bool typed = false;
        for (const QStringList& memo : report_.Memos())
            typed = typed || !memo.isEmpty();
        if (typed)
            QMessageBox::warning(this, windowTitle().trimmed(),
                                 QStringLiteral("The findings were not saved: the report editor could not read "
                                                "the study's findings when it opened."));
    }
    report_.FinishClose();
    QDialog::done(result);
}

void TFrmStress::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the form; the close button and the close box do.
    if (event->key() == Qt::Key_Escape) {
        // Accepting and returning here keeps QDialog's own Escape handling from ever running.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmStress::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::MouseMove) {
        // A memo's viewport receives the pointer events but has its own object name, so the scroll
        // area's name is used instead.
        QString name = watched->objectName();
        // The memos take the pointer in their viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched->parent()); area && area->viewport() == watched)
            name = area->objectName();
        const bool button = Emphasis::IsButton(name);
        // Buttons react only to Enter. Areas react to Enter and also to MouseMove.
        if ((button && type == QEvent::Enter) || (!button && Emphasis::IsArea(name))) {
            if (emphasis_.PointerOver(name))
                ApplyEmphasis();
        }
    }
    // The event is always passed on and never consumed here.
    return QDialog::eventFilter(watched, event);
}

void TFrmStress::ApplyEmphasis()
{
    for (const EmphasisGroup& group : EmphasisGroups()) {
        for (const char* name : group.buttons) {
            auto* button = findChild<QAbstractButton*>(Name(name));
            if (!button)
                continue;
            QFont font = button->font();
            const bool bold = emphasis_.IsBold(Name(name));
            // A font is set only when its weight differs, so unchanged buttons are left alone.
            if (font.bold() != bold) {
                font.setBold(bold);
                button->setFont(font);
            }
        }
    }
}

void TFrmStress::ApplyLook()
{
    const QColor light = FormLightColour();
    const char* groups[] = {"gb_MotivoTeste",      "gb_MedicamentosUso",      "gb_Historico",
                            "gb_FactoresRisco",    "gb_SintomasAntesTeste",   "gb_Devido",
                            "gb_PresionArterial",  "gb_PresionArterialBis",   "gb_ComportamientoPA",
                            "gb_AnalisisECG",      "gb_SintomasDuranteTeste", "gb_FC",
                            "gb_Arritmias",        "gb_DisturbiosConduccion", "gb_AnalisisT",
                            "gb_AnalisisST",       "gb_CapacidadFisica",      "gb_Conclusion",
                            "gb_Comentarios",      "Panel2"};
    for (const char* name : groups) {
        if (auto* widget = findChild<QWidget*>(Name(name))) {
            widget->setAutoFillBackground(true);
            SetBackground(widget, QPalette::Window, light);
        }
    }
    // Spin boxes take the light colour, while memos and phrase lists take white.
    for (int s = 0; s < kSpinCount; ++s) {
        if (auto* spin = findChild<QSpinBox*>(Name(SpinName(static_cast<Spin>(s)))))
            SetBackground(spin, QPalette::Base, light);
    }
    for (const FindingsGroup& group : FindingsGroups()) {
        if (auto* memo = findChild<QPlainTextEdit*>(Name(group.memo)))
            SetBackground(memo, QPalette::Base, Qt::white);
    }
    for (const PhraseGroup& group : PhraseGroups()) {
        if (auto* combo = findChild<QComboBox*>(Name(group.comboBox)))
            SetBackground(combo, QPalette::Base, Qt::white);
    }
}

void TFrmStress::RefreshMemo(int group)
{
    auto* memo = findChild<QPlainTextEdit*>(Name(FindingsGroups()[group].memo));
    if (!memo)
        return;
    const QString text = LinesToMemoText(report_.Memo(group));
    // Lines are compared rather than raw text. For example, a memo holding "a\nb\n" gives [a, b],
    // which matches a stored [a, b], so the memo is not rewritten and the user's cursor stays
    // where it was.
    if (MemoTextToLines(memo->toPlainText()) == report_.Memo(group))
        return;
    // The previous value is restored afterwards, so a call made from inside Refresh leaves the
    // flag raised.
    const bool was = refreshing_;
    refreshing_ = true;
    memo->setPlainText(text);
    memo->moveCursor(QTextCursor::End);
    refreshing_ = was;
}

void TFrmStress::RefreshPhraseList(int group, bool keepText)
{
    auto* combo = findChild<PhraseComboBox*>(Name(PhraseGroups()[group].comboBox));
    if (!combo)
        return;
    const QString text = combo->currentText();
    // clear() also empties the edit text, which is why the text is saved first. Index -1 leaves no
    // item selected.
    combo->clear();
    combo->addItems(report_.Phrases(group).Shown());
    combo->setCurrentIndex(-1);
    if (keepText)
        combo->setEditText(text);
}

void TFrmStress::Refresh()
{
    const bool was = refreshing_;
    refreshing_ = true;
    setWindowTitle(report_.Caption());
    // The order of the casts matters. Labels, group boxes and buttons are tried before the
    // catch-all QWidget case. That last case only renames tab pages that pages_ holds, so other
    // widgets are skipped. Line edits and memos are written only when their text differs.
    for (const auto& [name, text] : report_.Texts()) {
        QObject* control = findChild<QObject*>(name);
        if (!control)
            continue;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            box->setTitle(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (edit->text() != text)
                edit->setText(text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        } else if (auto* page = qobject_cast<QWidget*>(control); page && pages_->indexOf(page) >= 0) {
            pages_->setTabText(pages_->indexOf(page), text);
        }
    }
    // These column heads are chosen by language directly and are not taken from Texts.
    const bool english = report_.Translator().Language() == TTranslate::kEnglish;
    if (auto* head = findChild<QLabel*>(QStringLiteral("lb_CabecaSistolica")))
        head->setText(english ? QStringLiteral("Systolic") : QStringLiteral("Sistólica"));
    if (auto* head = findChild<QLabel*>(QStringLiteral("lb_CabecaDiastolica")))
        head->setText(english ? QStringLiteral("Diastolic") : QStringLiteral("Diastólica"));
    for (int s = 0; s < kSpinCount; ++s) {
        const Spin spin = static_cast<Spin>(s);
        if (auto* field = findChild<ArrowSpinBox*>(Name(SpinName(spin)))) {
            // The spin boxes accept any int, so the value shows without clamping.
            field->setValue(report_.SpinValue(spin));
            field->SetTypingLocked(report_.TypingLocked());
        }
    }
    const char* positions[] = {"rb_Acostado", "rb_Deitado", "rb_EmPe"};
    // PositionRow counts from 1: row 1 checks rb_Acostado, row 2 rb_Deitado, and row 3 rb_EmPe.
    for (int r = 0; r < 3; ++r) {
        if (auto* button = findChild<QRadioButton*>(Name(positions[r])))
            button->setChecked(report_.PositionRow() == r + 1);
    }
    for (int f = 0; f < kPrintFlagCount; ++f) {
        if (auto* box = findChild<QCheckBox*>(Name(PrintFlags()[f].checkBox)))
            box->setChecked(report_.Flag(static_cast<PrintFlag>(f)));
    }
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        for (const char* name : ChoiceButtons(static_cast<ChoiceGroup>(g))) {
            if (auto* button = findChild<QAbstractButton*>(Name(name))) {
                QPalette palette = button->palette();
                // The button text is red when report_ marks the name, and black otherwise.
                palette.setColor(QPalette::ButtonText, report_.IsRed(Name(name)) ? QColor(255, 0, 0) : QColor(Qt::black));
                button->setPalette(palette);
            }
        }
    }
    for (int g = 0; g < kFindingsGroupCount; ++g)
        RefreshMemo(g);
    std::vector<PressureBar> bars;
    for (const auto& reading : report_.PressureReadings())
        bars.push_back({reading.systolic, reading.diastolic});
    pressureChart_->SetBars(std::move(bars));
    const auto [systolic, diastolic] = report_.PressureLegend();
    pressureChart_->SetLegend({systolic, diastolic});
    heartRateChart_->SetPoints(report_.HeartRateTrend());
    // The look is applied last, and only when report_ says it is configured.
    if (report_.LookConfigured())
        ApplyLook();
    refreshing_ = was;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The form of the call in progress; every call builds a fresh one.
TFrmStress* g_frmStress = nullptr;

}  // namespace

int RunFrmStress()
{
    // A QPointer becomes null if the form is destroyed during Run, and deleting null does nothing.
    QPointer<TFrmStress> form = new TFrmStress;
    g_frmStress = form;
    try {
        // Exceptions are logged and not passed on, and the call always returns 0.
        form->Run();
    } catch (const std::exception& error) {
        log::Error(std::string("Report editor: ") + error.what());
    } catch (...) {
        log::Error("Report editor: unexpected error");
    }
    delete form.data();
    g_frmStress = nullptr;
    return 0;
}

}  // namespace zave::report
