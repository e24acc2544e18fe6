#pragma once
// The findings file of a study ("c:\laudo\DB\<id>.txt") and the print-flag file
// ("c:\laudo\Config\Config.txt"): which keys they hold, how the findings sentences are
// composed, and how both are written and read back.

#include "zave/lodamir/translate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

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
std::array<Sentence, kSentenceCount> ComposeSentences(const TTranslate& translator, const SentenceInputs& in,
                                                      const PrintFlagSet& flags);

// The values of the eight sentence keys as the file holds them, in the order they are written;
// nothing for a key it lacks.
using StoredSentences = std::array<std::optional<QString>, kSentenceCount>;
StoredSentences ReadSentences(const CProfileFile& file);

// Writes "Save", the fourteen groups and the sentences into the profile in memory (WriteDB
// before the file is written).
void WriteFindings(CProfileFile& file, const MemoLines& memos, const std::array<Sentence, kSentenceCount>& sentences);
// Writes over findings the editor saved before only what a person changed since they were read:
// each group of lines that reads otherwise than `read` (its lines as the opening read them), and
// the sentences of the groups `changed` names, by their print flag. Every other key keeps its
// value and its line, whatever the form would compose now. Returns whether it wrote anything.
bool WriteChangedFindings(CProfileFile& file, const MemoLines& read, const MemoLines& memos,
                          const std::array<Sentence, kSentenceCount>& sentences, const PrintFlagSet& changed);
// Writes "Written=Yes": a person chose or changed in the form something the sentences are made
// of (a classification, a reading, the position, the O2 consumption), which their bytes cannot
// tell from what the form composes from the study by itself. A line typed needs no mark: the
// file's lines show it. Nothing removes the key or writes it otherwise, and a save leaves the
// keys it does not write, so a file once written in stays so.
void WriteWrittenMark(CProfileFile& file);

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
// study's readings. A file marked written (WriteWrittenMark) is not blank, nor is a file that
// does not read as one of these (another section, a key or line the editor does not write, a
// count that is no number).
bool NoFindingWritten(const CProfileFile& file, const MemoLines& given);

PrintFlagSet ReadPrintFlags(const CProfileFile& file);
void WritePrintFlags(CProfileFile& file, const PrintFlagSet& flags);

// A memo's text as the lines the findings file keeps: a last line break ends the last line
// rather than starting an empty one, and empty text has no lines.
QStringList MemoTextToLines(const QString& text);
QString LinesToMemoText(const QStringList& lines);

}  // namespace zave::report
