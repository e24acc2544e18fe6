#pragma once
// The findings sentences and what they are made of: the study's readings as the exchange file
// gives them, the indices derived from them, what a person chose or typed for the sentences
// (kept beside them in the findings file), the print flags and the language. The editor's form
// keeps its values here and composes its sentences at every close; a print composes them through
// the same opening (SentencesToPrint), so that the paper carries the study's values and the last
// choices before the editor's next close writes them.

#include "zave/lodamir/findings_file.h"
#include "zave/lodamir/profile_file.h"
#include "zave/lodamir/translate.h"

#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>

namespace zave::report {

// The eleven spin fields, in the order the opening locks their typing.
enum class Spin {
    SistolicaAcostado,
    DiastolicaAcostado,
    SistolicaSentado,
    DiastolicaSentado,
    SistolicaParado,
    DiastolicaParado,
    PASMaxima,
    PADMaxima,
    FC_SubMaxima,
    FC_Maxima,
    FC_Alcanzada,
};
inline constexpr int kSpinCount = 11;
const char* SpinName(Spin spin);

// The classification button groups; a choice is numbered from 1 in the group's order.
enum class ChoiceGroup { Capacity, STDirection, STConcavity, TPolarity, TForm, TAmplitude };
inline constexpr int kChoiceGroupCount = 6;
std::span<const char* const> ChoiceButtons(ChoiceGroup group);

// The choice of each group (0 for none) that the stored capacity, ST and T sentences name, in
// any of the editor's languages: the capacity sentence by the class it begins with, the ST and T
// sentences by the fragments they are made of, whole. A sentence that is missing, empty or made
// otherwise names none.
std::array<int, kChoiceGroupCount> ChoicesNamedIn(const StoredSentences& sentences);

// The eight threshold labels and their MET labels of the capacity table.
std::span<const char* const> ThresholdLabels();
std::span<const char* const> ThresholdMetLabels();

class SentenceComposer {
public:
    using MessageSink = std::function<void(const QString&)>;

    SentenceComposer();

    // Errors for the user (the body-mass index that cannot be computed); without a sink they go
    // to the log.
    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    void SetTranslator(const TTranslate& translator) { translator_ = translator; }
    const TTranslate& Translator() const { return translator_; }

    // The texts of the form's labels and edits, as shown.
    QString Text(const QString& control) const;
    const std::map<QString, QString>& Texts() const { return texts_; }
    // A text the form sets itself (a caption, a label the opening fills).
    void SetControlText(const QString& control, const QString& text) { texts_[control] = text; }
    // The user typed into an edit (the O2 consumption or the METs field).
    void SetText(const QString& control, const QString& text);

    // The opening, in its order. FillFromExchange takes the study's readings from the exchange
    // file (`file` names it in a message) and throws ReportError at a value that is not a number;
    // SetHeartRateLimits sets the maximal and submaximal heart rates from the age, throwing at an
    // age that is no whole number; FinishOpening takes what a person chose or typed from the
    // findings the editor saved (none: nullptr), sets the capacity table and class and from then
    // on counts every change as a person's.
    void FillFromExchange(const CProfileFile& exchange, const std::filesystem::path& file);
    void SetHeartRateLimits();
    void FinishOpening(const CProfileFile* savedFindings);

    int SpinValue(Spin spin) const { return spins_[static_cast<int>(spin)]; }
    // A spin field changed (its arrows, or the opening); recomputes what depends on it.
    void SetSpin(Spin spin, int value);
    // The selected blood-pressure position, 1 to 3.
    int PositionRow() const { return positionRow_; }
    void SelectPosition(int row);

    bool Flag(PrintFlag flag) const { return flags_[flag]; }
    // A person ticked a print flag on or off.
    void SetFlag(PrintFlag flag, bool on);
    const PrintFlagSet& Flags() const { return flags_; }
    // The print flags the opening read: the flags of this workstation before a person changed any.
    void SetFlagsRead(const PrintFlagSet& flags) { flags_ = flagsRead_ = flags; }

    void Resaltar(ChoiceGroup group, int choice);
    int Choice(ChoiceGroup group) const { return choices_[static_cast<int>(group)]; }
    QString Fragment(ChoiceGroup group) const { return fragments_[static_cast<int>(group)]; }
    bool IsRed(const QString& button) const;

    // Whether a person chose the capacity class (in any opening, or an earlier editor wrote it
    // into its sentence): otherwise the class is the preselection's.
    bool ClassChosen() const { return handChoices_[static_cast<int>(ChoiceGroup::Capacity)] != 0; }

    QString SexCode() const { return sexCode_; }
    double Mets() const { return mets_; }
    double OxygenConsumption() const { return oxygen_; }
    bool WrittenIn() const { return writtenIn_; }

    // The derived values, run by the opening and by the change events.
    void imc();
    void PorcAumentoPAS() { PorcAumento(true); }
    void PorcAumentoPAD() { PorcAumento(false); }
    void se_FC_AlcanzadaChange();
    void CapacidadFisicaAHA();

    // The sentences of the form now, each empty where its flag is off: what findings never saved
    // get.
    std::array<Sentence, kSentenceCount> Sentences() const;
    // What a close gives each sentence of findings the editor saved before. The sentences a close
    // composes are those whose print flag is on here and those the saved findings print (not
    // empty), unless a person turned their flag off in this opening (also one that was off when
    // it opened), which empties them; another workstation's flags never empty ours. Where each of
    // them is already what the form composes now, in one of the editor's languages and the same
    // one for all, nothing changes (nothing for every key: the bytes stay); otherwise they are
    // all composed in this form's language.
    ClosingSentences SentencesAtClose() const;
    // A sentence as a print shows it: composed in this form's language from the values and the
    // choices now, whatever the print flags. Empty where its readings do not exist yet
    // (HasReadings), except a capacity class a person chose, which shows without the consumption.
    QString PrintedSentence(int sentence) const;
    // Whether the sentence's readings exist: a study without a test has no basal pressure, no
    // maximum, no heart rate reached and no oxygen consumption, and a sentence made of them
    // would print noughts as if they were readings.
    bool HasReadings(int sentence) const;
    // Writes what a person chose or typed beside the sentences: in this opening only, or all of
    // it with the class the file's capacity sentence names (kWrittenClassKey).
    void WriteHandEntries(CProfileFile& file, bool onlyThisOpening) const;

private:
    void Show(const QString& text) const;
    void MarkWrittenIn();
    void PorcAumento(bool systolic);
    void Highlight(ChoiceGroup group, int choice);
    SentenceInputs Inputs(int language) const;
    int PreselectedClass(double consumption) const;
    void ReadHandEntries(const CProfileFile& findings);
    void TakeChoicesOfLaterEditors();
    void ApplyTypedReadings();

    MessageSink sink_;
    TTranslate translator_;
    std::map<QString, QString> texts_;
    std::array<int, kSpinCount> spins_{};
    int positionRow_ = 3;
    PrintFlagSet flags_{};
    PrintFlagSet flagsRead_{};
    PrintFlagSet flagsTurnedOff_{};  // a person ticked the flag off in this opening
    std::array<int, kChoiceGroupCount> choices_{};
    // The fragment of each group and the choice that set it, which a choice number outside the
    // group leaves as it was.
    std::array<QString, kChoiceGroupCount> fragments_;
    std::array<int, kChoiceGroupCount> fragmentChoices_{};
    QString systolicBase_;
    QString diastolicBase_;
    QString sexCode_;
    double mets_ = 0;
    double oxygen_ = 0;
    bool opened_ = false;
    bool writtenIn_ = false;

    // The findings the editor saved, as the opening read them, and their sentences: a sentence
    // compares with what the form composes as that file gives it back once written.
    bool savedFindings_ = false;
    CProfileFile savedFile_{std::filesystem::path()};
    StoredSentences sentencesRead_;
    // What a person chose or typed for the sentences, in any opening: the choice of each group
    // (0 for none), the position (0 for none), the readings by control (empty: the study's).
    std::array<int, kChoiceGroupCount> handChoices_{};
    std::array<bool, kChoiceGroupCount> choiceKept_{};  // the findings keep the group's choice
    // The class this editor last wrote into the capacity sentence, as the findings keep it;
    // nothing for findings saved before it was kept.
    std::optional<int> writtenClass_;
    int handPosition_ = 0;
    std::map<QString, QString> handReadings_;
    // Which of them a person changed in this opening (each writes its key at the close).
    std::array<bool, kChoiceGroupCount> choiceChanged_{};
    bool positionChanged_ = false;
    std::set<QString> readingsChanged_;
    // The readings the study gives the spin fields and the O2 edits, before any typed one.
    std::array<int, kSpinCount> studySpins_{};
    std::map<QString, QString> studyTexts_;
};

// What a print shows of the sentences of findings the editor saved, the same on every
// workstation but for its language: each sentence the findings print (not empty) composed in
// the language of `exchange` (the printing workstation's) from the study's readings there, as
// the program would hand them to the editor, with the last choices and readings a person made
// (PrintedSentence); a sentence stored empty, or missing, stays empty. Nothing for findings the
// editor never saved (they print as they are); nothing, with the reason in `error`, where the
// readings cannot be read.
std::optional<StoredSentences> SentencesToPrint(const CProfileFile& exchange, const CProfileFile& findings,
                                                QString* error);

}  // namespace zave::report
