#pragma once
// The rules of the report-editor form, apart from its widgets: the opening sequence that
// fills the form from the exchange files, the clinical indices kept current while the
// physician edits, the classification buttons, the phrase lists, and the closing that writes
// the findings file and the print flags. The form shows this state and forwards every user
// action to it.

#include "zave/lodamir/exam_store.h"
#include "zave/lodamir/findings_file.h"
#include "zave/lodamir/phrase_list.h"
#include "zave/lodamir/profile_file.h"
#include "zave/lodamir/sentence_composer.h"
#include "zave/lodamir/translate.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace zave::report {

// Where the editor's files are: "c:\laudo\..." under the data root.
struct ReportPaths {
    std::filesystem::path reportFolder;    // c:\laudo: the phrase files
    std::filesystem::path exchange;        // comunica.dat
    std::filesystem::path trend;           // comunicaMeasurements.txt
    std::filesystem::path findingsFolder;  // DB
    std::filesystem::path configFile;      // Config\Config.txt
    std::filesystem::path database;        // the "Laudo" database
    static ReportPaths Default();
};

// The exam record of the editor's table while the form is open: never posted.
enum class ExamMode { None, Browse, Insert, Edit };

class StressReport {
public:
    using MessageSink = std::function<void(const QString&)>;

    explicit StressReport(ReportPaths paths = ReportPaths::Default());
    ~StressReport();
    StressReport(const StressReport&) = delete;
    StressReport& operator=(const StressReport&) = delete;

    // Errors and notices for the user; without a sink they go to the log.
    void SetMessageSink(MessageSink sink)
    {
        sink_ = sink;
        values_.SetMessageSink(std::move(sink));
    }

    // The opening sequence. It stops at the first step that fails, after showing why; the
    // form then stays open with what was filled before, and closing it writes nothing.
    // Returns whether it ran to its end.
    bool FormShow();
    bool OpenedCompletely() const { return openedCompletely_; }

    // First part of the closing: writes the findings file and the print-flag file, and only
    // after an opening that ran to its end: an opening stopped by a missing or damaged file
    // writes nothing, so it never puts an empty form's findings or default print flags over
    // the stored ones. Findings never saved get the whole form. Over findings the editor saved
    // before, a close writes the groups of lines a person changed and the sentences as
    // SentencesAtClose gives them; what a person chose or
    // typed for them is kept beside them (ChoiceKeys, kPositionKey, ReadingKey). The file is
    // written only when its bytes change. False with the message when a file could not be
    // written; the form may then stay open.
    bool SaveOnClose(QString* error);
    // Whether closing will write the findings file.
    bool WillSaveFindings() const { return openedCompletely_ && findings_ && findingsReadOk_; }
    // Last part of the closing: the database is disconnected.
    void FinishClose();

    // Form state.
    QString Caption() const { return caption_; }
    // The text of a named label, edit, button, group box or tab ("lb_PesoErgo").
    QString Text(const QString& control) const { return values_.Text(control); }
    const std::map<QString, QString>& Texts() const { return values_.Texts(); }
    // The user typed into an edit (the O2 consumption or the METs field).
    void SetText(const QString& control, const QString& text) { values_.SetText(control, text); }

    int SpinValue(Spin spin) const { return values_.SpinValue(spin); }
    // A spin field changed (its arrows, or the opening); recomputes what depends on it.
    void SetSpin(Spin spin, int value) { values_.SetSpin(spin, value); }
    bool TypingLocked() const { return typingLocked_; }

    // The selected blood-pressure position, 1 to 3.
    int PositionRow() const { return values_.PositionRow(); }
    void SelectPosition(int row) { values_.SelectPosition(row); }

    // Whether a person, after the opening ran to its end, clicked a classification button
    // (even the one already chosen), changed a spin field, chose the blood-pressure position
    // or typed into an edit. The sentences' bytes cannot tell such a choice from what the form
    // composes by itself, so closing then marks the findings file written (WriteWrittenMark).
    // What the opening does itself, the print flags and the memos (whose lines the file shows)
    // do not count.
    bool WrittenIn() const { return values_.WrittenIn(); }
    // What a close gives each sentence of findings the editor saved before
    // (SentenceComposer::SentencesAtClose).
    ClosingSentences SentencesAtClose() const { return values_.SentencesAtClose(); }

    bool Flag(PrintFlag flag) const { return values_.Flag(flag); }
    void SetFlag(PrintFlag flag, bool on) { values_.SetFlag(flag, on); }
    const PrintFlagSet& Flags() const { return values_.Flags(); }

    const QStringList& Memo(int group) const { return memos_[group]; }
    void SetMemo(int group, QStringList lines) { memos_[group] = std::move(lines); }
    const MemoLines& Memos() const { return memos_; }

    // Classification buttons: CapacidadFisicaResaltar and the five analysis groups, as the
    // physician clicks them.
    void Resaltar(ChoiceGroup group, int choice) { values_.Resaltar(group, choice); }
    void CapacidadFisicaResaltar(int choice) { Resaltar(ChoiceGroup::Capacity, choice); }
    void AnalisisSTDireccionResaltar(int choice) { Resaltar(ChoiceGroup::STDirection, choice); }
    void AnalisisSTConcavidadResaltar(int choice) { Resaltar(ChoiceGroup::STConcavity, choice); }
    void AnalisisTPolaridadResaltar(int choice) { Resaltar(ChoiceGroup::TPolarity, choice); }
    void AnalisisTFormaResaltar(int choice) { Resaltar(ChoiceGroup::TForm, choice); }
    void AnalisisTAmplitudResaltar(int choice) { Resaltar(ChoiceGroup::TAmplitude, choice); }
    int Choice(ChoiceGroup group) const { return values_.Choice(group); }
    QString Fragment(ChoiceGroup group) const { return values_.Fragment(group); }
    // Whether a classification button's caption is red (the chosen one of its group).
    bool IsRed(const QString& button) const { return values_.IsRed(button); }

    // Phrase lists.
    const PhraseList& Phrases(int group) const { return *phrases_[group]; }
    void DropDown(int group);
    // The user picked an entry; returns whether the memo got a line.
    bool Pick(int group, const QString& text);
    // The add button with the list's text; returns whether the phrase was added.
    bool Include(int group, const QString& text);
    // The delete button with the list's selected entry (-1 for none); returns whether an entry
    // was removed, after which the drop-down list is cleared.
    bool DeletePhrase(int group, int selected);
    void ClearMemo(int group) { memos_[group].clear(); }

    // Charts.
    struct PressureReading {
        int systolic;
        int diastolic;
    };
    const std::vector<PressureReading>& PressureReadings() const { return readings_; }
    const std::vector<QPointF>& HeartRateTrend() const { return trend_; }

    // Opening state the form reflects.
    bool LookConfigured() const { return lookConfigured_; }
    int PageIndex() const { return 0; }
    ExamMode Exam() const { return examMode_; }
    QString StudyId() const { return studyId_; }
    QString PatientId() const { return patientId_; }
    QString SexCode() const { return values_.SexCode(); }
    double Mets() const { return values_.Mets(); }
    double OxygenConsumption() const { return values_.OxygenConsumption(); }
    const TTranslate& Translator() const { return values_.Translator(); }
    // The blood-pressure chart's legend: the systolic and the diastolic series' names.
    std::pair<QString, QString> PressureLegend() const
    {
        return {Translator().GetTranslate(117), Translator().GetTranslate(118)};
    }
    std::filesystem::path FindingsFile() const;
    const ReportPaths& Paths() const { return paths_; }

    // The sentences the findings file would get now.
    std::array<Sentence, kSentenceCount> Sentences() const { return values_.Sentences(); }

    // The derived values, run by the opening and by the change events.
    void imc() { values_.imc(); }
    void PorcAumentoPAS() { values_.PorcAumentoPAS(); }
    void PorcAumentoPAD() { values_.PorcAumentoPAD(); }
    void se_FC_AlcanzadaChange() { values_.se_FC_AlcanzadaChange(); }
    void CapacidadFisicaAHA() { values_.CapacidadFisicaAHA(); }

private:
    void OpeningSteps();
    void FillFromExchange();
    void GerarCodigo();
    void FindExistingExam();
    void ReadPressureChart();
    void GraficarTendencias();
    QString ExchangeText(const char* key) const;
    void Show(const QString& text) const;
    void SetDesignedTexts();

    ReportPaths paths_;
    MessageSink sink_;
    ExamStore store_;
    std::unique_ptr<CProfileFile> exchange_;
    std::unique_ptr<CProfileFile> findings_;
    std::unique_ptr<CProfileFile> config_;
    bool findingsReadOk_ = false;
    bool openedCompletely_ = false;
    bool lookConfigured_ = false;
    bool typingLocked_ = false;
    // The findings as the opening read them: whether the editor had saved them, and their lines.
    bool savedFindings_ = false;
    MemoLines memosRead_;

    // The form's texts, readings, choices and print flags, and the sentences made of them.
    SentenceComposer values_;
    QString caption_;
    MemoLines memos_;
    std::array<std::unique_ptr<PhraseList>, kPhraseGroupCount> phrases_;
    std::vector<PressureReading> readings_;
    std::vector<QPointF> trend_;

    ExamMode examMode_ = ExamMode::None;
    QString studyId_;
    QString patientId_;
};

}  // namespace zave::report
