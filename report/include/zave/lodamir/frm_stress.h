#pragma once
// TFrmStress: the modal report-editor form. It lays out the patient header and the five tabs,
// shows the state of its StressReport and forwards every user action to it.

#include "zave/lodamir/emphasis.h"
#include "zave/lodamir/stress_report.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>

class QAbstractButton;
class QPlainTextEdit;
class QGroupBox;
class QTabWidget;
class QVBoxLayout;

namespace zave::report {

class PressureChart;
class HeartRateChart;

// A drop-down list that tells when it is about to open, so its phrase file can be loaded first.
class PhraseComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // The entry the user has selected: the current entry while the text is still that entry.
    int SelectedIndex() const;

signals:
    void DropDown();
};

// A spin field whose typing can be switched off, leaving only its arrows.
class ArrowSpinBox : public QSpinBox {
public:
    explicit ArrowSpinBox(QWidget* parent = nullptr);
    void SetTypingLocked(bool locked);
};

class TFrmStress : public QDialog {
    Q_OBJECT
public:
    explicit TFrmStress(ReportPaths paths = ReportPaths::Default(), QWidget* parent = nullptr);
    ~TFrmStress() override;

    // Shows the form maximised, runs the opening sequence and waits until the form is closed.
    int Run();
    // The opening sequence alone, for a form already shown (FormShow).
    void FormShow();

    StressReport& Report() { return report_; }

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildTopPanel();
    QWidget* BuildHistorico();
    QWidget* BuildPA();
    QWidget* BuildECG();
    QWidget* BuildAnalise();
    QWidget* BuildConclusiones();
    QWidget* PhraseEditor(int group);
    QGroupBox* PhraseGroupBox(const char* name, int group);
    QGroupBox* GroupBox(const char* name);
    QWidget* Label(const char* name, bool value = false);
    ArrowSpinBox* SpinField(Spin spin);
    QAbstractButton* ChoiceButton(ChoiceGroup group, int choice);
    QWidget* PrintCheckBox(PrintFlag flag);
    QWidget* ReadOnlyEdit(const char* name);

    void Refresh();
    void RefreshMemo(int group);
    void RefreshPhraseList(int group, bool keepText);
    void ApplyLook();
    void ApplyEmphasis();
    void ShowMessage(const QString& text);

    StressReport report_;
    Emphasis emphasis_;
    QTabWidget* pages_ = nullptr;
    PressureChart* pressureChart_ = nullptr;
    HeartRateChart* heartRateChart_ = nullptr;
    bool refreshing_ = false;
    bool closing_ = false;
};

// The export's work: builds the form, runs it modally, destroys it, returns 0.
int RunFrmStress();

}  // namespace zave::report
