#pragma once
// The findings file of a study ("c:\laudo\DB\<id>.txt") and the print-flag file
// ("c:\laudo\Config\Config.txt"): which keys they hold, how the findings sentences are
// composed, and how both are written and read back.

#include "zave/lodamir/translate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zave::report {

class CProfileFile;

inline constexpr int kFindingsGroupCount = 14;

// One findings memo of the form and its keys in the findings file.
struct FindingsGroup {
    const char* memo;        // the memo control
    const char* field;       // its field in the exam table
    const char* countKey;    // "n_Motivos"
    const char* linePrefix;  // "Motivo": line keys "Motivo0", "Motivo1", ...
};
const std::array<FindingsGroup, kFindingsGroupCount>& FindingsGroups();

using MemoLines = std::array<QStringList, kFindingsGroupCount>;

// The five print flags, in the order of their keys.
enum PrintFlag { PrintPA, PrintFC, PrintCapacidadFisica, PrintST, Print_T, kPrintFlagCount };
struct PrintFlagInfo {
    const char* key;       // "PrintPA"
    const char* checkBox;  // "cb_Print_PA"
};
const std::array<PrintFlagInfo, kPrintFlagCount>& PrintFlags();
using PrintFlagSet = std::array<bool, kPrintFlagCount>;

// What the sentences are made of: the current texts of the controls and the fragments of the
// classification buttons.
struct SentenceInputs {
    QString systolicBase, diastolicBase;
    QString pasMaxima, porcAumentoPAS, padMaxima, porcAumentoPAD;
    QString fcSubMaxima, fcMaxima, fcAlcanzada, porcFcAlcanzada;
    QString capacityClass, mets, imc;
    QString stDirection, stConcavity;
    QString tForm, tAmplitude, tPolarity;
};

// The eight sentence keys and their values, in the order they are written.
struct Sentence {
    const char* key;
    QString text;
};
inline constexpr int kSentenceCount = 8;
// The capacity, ST and T sentences among them.
inline constexpr int kCapacitySentence = 5;
inline constexpr int kSTSentence = 6;
inline constexpr int kTSentence = 7;
// The print flag whose group a sentence belongs to, and the key it is stored under.
PrintFlag SentenceFlag(int sentence);
const char* SentenceKey(int sentence);
std::array<Sentence, kSentenceCount> ComposeSentences(const TTranslate& translator, const SentenceInputs& in,
                                                      const PrintFlagSet& flags);
// The capacity sentence without the oxygen consumption, for a study that has none: the class
// and the body-mass index (without it where there is none either).
QString CapacitySentenceWithoutConsumption(const TTranslate& translator, const SentenceInputs& in);

// The values of the eight sentence keys as the file holds them, in the order they are written;
// nothing for a key it lacks.
using StoredSentences = std::array<std::optional<QString>, kSentenceCount>;
StoredSentences ReadSentences(const CProfileFile& file);

// Writes "Save", the fourteen groups and the sentences into the profile in memory (WriteDB
// before the file is written).
void WriteFindings(CProfileFile& file, const MemoLines& memos, const std::array<Sentence, kSentenceCount>& sentences);
// What a close gives each sentence key of findings the editor saved before: a text, or nothing
// where the key keeps its line.
using ClosingSentences = std::array<std::optional<QString>, kSentenceCount>;
// Writes over findings the editor saved before: each group of lines that reads otherwise than
// `read` (its lines as the opening read them), and the sentences that have a text. Every other
// key keeps its value and its line.
void WriteChangedFindings(CProfileFile& file, const MemoLines& read, const MemoLines& memos,
                          const ClosingSentences& sentences);
// Writes "Written=Yes": a person chose or changed in the form something the sentences are made
// of (a classification, a reading, the position, the O2 consumption). A line typed needs no
// mark: the file's lines show it. Nothing removes the key or writes it otherwise, and a save
// leaves the keys it does not write, so a file once written in stays so.
void WriteWrittenMark(CProfileFile& file);

// Keys that keep beside the sentences what a person chose or typed in the form for them, so that
// every later opening, on any workstation and whatever its print flags, composes the sentences
// with it. They are appended to the section; the print passes them by.
//  - ChoiceKeys(): the choice of each classification group, in the order of the groups
//    (capacity, ST direction, ST concavity, T polarity, T form, T amplitude), a number from 1.
//    The capacity key holds 0 where no person chose the class: it then follows the study's
//    oxygen consumption, age and sex.
//  - kWrittenClassKey: the class this editor last wrote into the capacity sentence (0 for none:
//    the sentence was left empty or named no class). A sentence that names another class was
//    written since by an editor that does not keep this key; one that names it, with the
//    capacity key 0, is the preselection's and follows the study.
//  - kPositionKey: the blood-pressure position a person chose, 1 to 3.
//  - ReadingKey(control): what a person set in a spin field or typed in the O2 consumption or
//    METs edit; empty once the reading is the study's again.
inline constexpr int kChoiceKeyCount = 6;
std::span<const char* const> ChoiceKeys();
inline constexpr const char* kWrittenClassKey = "Escrita_Capacidad";
inline constexpr const char* kPositionKey = "Eleccion_Posicion";
std::string ReadingKey(std::string_view control);

// Appends to each memo the lines saved for its group, group by group (ReadDB). A count that
// is missing or not a whole number throws ReportError; the groups before it keep their lines.
void ReadFindings(const CProfileFile& file, MemoLines& memos);
// The same for the groups whose count the file has, in the same [Laudo] form: the texts the
// program typed for the study (medication, additional information) in the exchange file.
void ReadGivenMemos(const CProfileFile& file, MemoLines& memos);

// Whether the findings file holds a report the editor saved: "Save" is exactly "Yes".
bool FindingsSaved(const CProfileFile& file);

// The memos the form starts from while a study has no findings: what the program typed for it
// (its medication and additional information), in the groups and lines the exchange file gives
// them (ReadGivenMemos).
MemoLines GivenMemos(const QString& medication, const QString& additional);
// Whether the findings file holds no finding written in the form: the program's file of a new
// study ("Save=No", no memo line), or the form as the editor writes it when nothing was written
// (every memo group holding only the lines `given` gave it, no ST or T classification). The
// pressure, heart-rate and capacity sentences are not looked at: the form makes them from the
// study's readings, nor is the capacity key that says no person chose the class, nor the class
// the editor wrote into the capacity sentence (kWrittenClassKey). A file marked
// written (WriteWrittenMark) is not blank, nor is one that keeps a choice or a reading of a
// person (ChoiceKeys, kPositionKey, ReadingKey), nor a file that does not read as one of these
// (another section, a key or line the editor does not write, a count that is no number).
bool NoFindingWritten(const CProfileFile& file, const MemoLines& given);

PrintFlagSet ReadPrintFlags(const CProfileFile& file);
void WritePrintFlags(CProfileFile& file, const PrintFlagSet& flags);

// A memo's text as the lines the findings file keeps: a last line break ends the last line
// rather than starting an empty one, and empty text has no lines.
QStringList MemoTextToLines(const QString& text);
QString LinesToMemoText(const QStringList& lines);

}  // namespace zave::report
