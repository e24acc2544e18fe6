#include "zave/lodamir/findings_file.h"

#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

#include <algorithm>
#include <string>

namespace zave::report {

namespace {

constexpr const char* kSection = "Laudo";
constexpr const char* kConfigSection = "Config";
// The sentence keys in the order they are written.
constexpr std::array<const char*, kSentenceCount> kSentenceKeys = {
    "Variacion_PA0",      "Variacion_PA1",    "Variacion_PA2", "Comportamiento_FC0",
    "Comportamiento_FC1", "Capacidad_Fisica", "Analisis_ST",   "Analisis_T"};
// The print flag of each sentence, in the same order.
constexpr std::array<PrintFlag, kSentenceCount> kSentenceFlags = {
    PrintPA, PrintPA, PrintPA, PrintFC, PrintFC, PrintCapacidadFisica, PrintST, Print_T};
// Says that a person chose or changed something in the form; written only as "Yes".
constexpr const char* kWrittenKey = "Written";
// The capacity classes, very weak to excellent.
constexpr int kCapacityClassCount = 5;
constexpr const char* kChoiceKeys[kChoiceKeyCount] = {"Eleccion_Capacidad",   "Eleccion_ST_Direccion",
                                                      "Eleccion_ST_Concavidad", "Eleccion_T_Polaridad",
                                                      "Eleccion_T_Forma",       "Eleccion_T_Amplitud"};

// A memo's lines as a reader compares them: without surrounding blanks, and without the empty
// lines that end it.
QStringList ComparedLines(const QStringList& lines)
{
    QStringList compared;
    for (const QString& line : lines)
        compared.append(line.trimmed());
    while (!compared.isEmpty() && compared.back().isEmpty())
        compared.removeLast();
    return compared;
}

void WriteGroup(CProfileFile& file, const FindingsGroup& group, const QStringList& lines)
{
    file.WriteString(kSection, group.countKey, QString::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        file.WriteString(kSection, group.linePrefix + std::to_string(i), lines[i]);
}

}  // namespace

const std::array<FindingsGroup, kFindingsGroupCount>& FindingsGroups()
{
    static const std::array<FindingsGroup, kFindingsGroupCount> groups = {{
        {"dbm_Motivo", "MotivoDoTeste", "n_Motivos", "Motivo"},
        {"dbm_MedicamentosUsos", "MedicamentoEmUso", "n_Medicamentos", "Medicamentos"},
        {"dbm_Historico", "Historico", "n_Historico", "Historico"},
        {"dbm_FactoresRisco", "FatoresDeRisco", "n_Factores", "Factores"},
        {"dbm_SintomasAntesTeste", "SintomasAntesDoTeste", "n_SintomasAntesTest", "SintomasAntesTest"},
        {"dbm_Devido", "Devido", "n_Devido", "Devido"},
        {"dbm_ComportamientoPA", "ComportamentoDaPA", "n_ComportamientoPA", "ComportamientoPA"},
        {"dbm_SintomasDuranteTeste", "SintomasDuranteTeste", "n_SintomasDuranteTest", "SintomasDuranteTest"},
        {"dbm_ECG_AntesTeste", "AntesTeste", "n_AnalisisECGAntes", "AnalisisECGAntes"},
        {"dbm_ECG_DespuesTeste", "AposTeste", "n_AnalisisECGDespues", "AnalisisECGDespues"},
        {"dbm_Arritmias", "Arritmias", "n_Arritmias", "Arritmias"},
        {"dbm_DisturbiosConduccion", "DisturbioDeConducao", "n_Disturbios", "Disturbios"},
        {"dbm_Conclusion", "Conclusao", "n_Conclusion", "Conclusion"},
        {"dbm_Comentarios", "Comentario", "n_Comentarios", "Comentarios"},
    }};
    return groups;
}

const std::array<PrintFlagInfo, kPrintFlagCount>& PrintFlags()
{
    static const std::array<PrintFlagInfo, kPrintFlagCount> flags = {{
        {"PrintPA", "cb_Print_PA"},
        {"PrintFC", "cb_Print_FC"},
        {"PrintCapacidadFisica", "cb_Print_CapacidadFisica"},
        {"PrintST", "cb_Print_ST"},
        {"Print_T", "cb_Print_T"},
    }};
    return flags;
}

PrintFlag SentenceFlag(int sentence)
{
    return kSentenceFlags[sentence];
}

const char* SentenceKey(int sentence)
{
    return kSentenceKeys[sentence];
}

std::array<Sentence, kSentenceCount> ComposeSentences(const TTranslate& tr, const SentenceInputs& in,
                                                      const PrintFlagSet& flags)
{
    const auto T = [&tr](int n) { return tr.GetTranslate(n); };
    const QString texts[kSentenceCount] = {
        T(24) + ": " + in.systolicBase + "/" + in.diastolicBase,
        T(43) + " " + in.pasMaxima + " (" + in.porcAumentoPAS + " " + T(29) + ").",
        T(44) + " " + in.padMaxima + " (" + in.porcAumentoPAD + " " + T(30) + ").",
        T(36) + "= " + in.fcSubMaxima + ",  " + T(37) + "= " + in.fcMaxima + ",  " + T(39) + "= " + in.fcAlcanzada,
        in.porcFcAlcanzada + " " + T(40),
        in.capacityClass + ". " + T(110) + ": " + in.mets + " METs. " + T(10) + ": " + in.imc + ".",
        in.stDirection + in.stConcavity,
        in.tForm + in.tAmplitude + in.tPolarity,
    };
    std::array<Sentence, kSentenceCount> sentences;
    for (int s = 0; s < kSentenceCount; ++s)
        sentences[s] = {kSentenceKeys[s], flags[kSentenceFlags[s]] ? texts[s] : QString()};
    return sentences;
}

QString CapacitySentenceWithoutConsumption(const TTranslate& tr, const SentenceInputs& in)
{
    QString text = in.capacityClass + ".";
    if (!in.imc.isEmpty())
        text += " " + tr.GetTranslate(10) + ": " + in.imc + ".";
    return text;
}

StoredSentences ReadSentences(const CProfileFile& file)
{
    StoredSentences stored;
    for (int s = 0; s < kSentenceCount; ++s)
        stored[s] = file.Find(kSection, kSentenceKeys[s]);
    return stored;
}

void WriteFindings(CProfileFile& file, const MemoLines& memos, const std::array<Sentence, kSentenceCount>& sentences)
{
    // Refused before anything is written, so the profile in memory stays as it was.
    for (const Sentence& sentence : sentences) {
        if (!sentence.key || !*sentence.key)
            throw ReportError(QStringLiteral("A findings sentence has no key; the findings were not written."));
    }
    file.WriteString(kSection, "Save", QStringLiteral("Yes"));
    for (int g = 0; g < kFindingsGroupCount; ++g)
        WriteGroup(file, FindingsGroups()[g], memos[g]);
    for (const Sentence& sentence : sentences)
        file.WriteString(kSection, sentence.key, sentence.text);
}

void WriteChangedFindings(CProfileFile& file, const MemoLines& read, const MemoLines& memos,
                          const ClosingSentences& sentences)
{
    for (int g = 0; g < kFindingsGroupCount; ++g) {
        if (ComparedLines(memos[g]) != ComparedLines(read[g]))
            WriteGroup(file, FindingsGroups()[g], memos[g]);
    }
    for (int s = 0; s < kSentenceCount; ++s) {
        if (sentences[s])
            file.WriteString(kSection, kSentenceKeys[s], *sentences[s]);
    }
}

void WriteWrittenMark(CProfileFile& file)
{
    file.WriteString(kSection, kWrittenKey, QStringLiteral("Yes"));
}

std::span<const char* const> ChoiceKeys()
{
    return kChoiceKeys;
}

std::string ReadingKey(std::string_view control)
{
    return "Lectura_" + std::string(control);
}

namespace {

void ReadMemos(const CProfileFile& file, MemoLines& memos, bool onlyGiven)
{
    // A count can claim no more lines than the section has keys; beyond that every line would
    // read empty, and a damaged count must not make the editor append lines without end.
    const int keyCount = file.KeyCount(kSection);
    for (int g = 0; g < kFindingsGroupCount; ++g) {
        const FindingsGroup& group = FindingsGroups()[g];
        const QString countText = file.ReadString(kSection, group.countKey);
        if (onlyGiven && countText.isEmpty())
            continue;
        const int count = std::min(StrToInt(countText), keyCount);
        for (int i = 0; i < count; ++i)
            memos[g].append(file.ReadString(kSection, group.linePrefix + std::to_string(i)));
    }
}

}  // namespace

void ReadFindings(const CProfileFile& file, MemoLines& memos) { ReadMemos(file, memos, false); }

void ReadGivenMemos(const CProfileFile& file, MemoLines& memos) { ReadMemos(file, memos, true); }

bool FindingsSaved(const CProfileFile& file)
{
    return file.ReadString(kSection, "Save") == QLatin1String("Yes");
}

MemoLines GivenMemos(const QString& medication, const QString& additional)
{
    MemoLines given;
    for (int g = 0; g < kFindingsGroupCount; ++g) {
        const std::string_view key = FindingsGroups()[g].countKey;
        const QString* text = key == "n_Medicamentos" ? &medication : key == "n_Comentarios" ? &additional : nullptr;
        if (text)
            given[g] = ComparedLines(MemoTextToLines(*text));
    }
    return given;
}

bool NoFindingWritten(const CProfileFile& file, const MemoLines& given)
{
    if (!file.HasSection(kSection))
        return false;
    // A class the physician chose or a reading corrected reads like what the form composes by
    // itself; only the mark tells them apart. Any other value of the key is a key the editor
    // does not write, and the rule below finds it.
    if (const std::optional<QString> written = file.Find(kSection, kWrittenKey);
        written && *written == QLatin1String("Yes"))
        return false;
    // The editor's keys the file holds: in the end they must be every line but the section's.
    int known = 0;
    const auto value = [&](const std::string& key) {
        std::optional<QString> text = file.Find(kSection, key);
        if (text)
            ++known;
        return text;
    };
    const std::optional<QString> save = value("Save");
    if (!save || (*save != QLatin1String("Yes") && *save != QLatin1String("No")))
        return false;
    const bool saved = *save == QLatin1String("Yes");
    const int keyCount = file.KeyCount(kSection);
    for (int g = 0; g < kFindingsGroupCount; ++g) {
        const FindingsGroup& group = FindingsGroups()[g];
        const std::optional<QString> countText = value(group.countKey);
        std::optional<int> count = countText ? ParseInteger(*countText) : std::optional<int>(0);
        // The editor writes every count and as many lines as it counts.
        if ((saved && !countText) || !count || *count < 0 || *count > keyCount)
            return false;
        QStringList lines;
        for (int i = 0; i < *count; ++i) {
            const std::optional<QString> line = value(group.linePrefix + std::to_string(i));
            if (!line)
                return false;
            lines.append(*line);
        }
        lines = ComparedLines(lines);
        if (saved ? lines != ComparedLines(given[g]) : !lines.isEmpty())
            return false;
    }
    for (int s = 0; s < kSentenceCount; ++s) {
        const std::optional<QString> sentence = value(kSentenceKeys[s]);
        const bool classification = s == kSTSentence || s == kTSentence;
        if (sentence && classification && !sentence->trimmed().isEmpty())
            return false;
    }
    // A capacity class no person chose; any other value is a person's, and so is every other
    // key of a choice or a reading: the rule below finds them.
    if (const std::optional<QString> capacity = file.Find(kSection, kChoiceKeys[0]); capacity) {
        if (*capacity != QLatin1String("0"))
            return false;
        ++known;
    }
    // The class the editor wrote into the capacity sentence says nothing of a person.
    if (const std::optional<QString> written = file.Find(kSection, kWrittenClassKey); written) {
        const std::optional<int> writtenClass = ParseInteger(*written);
        if (!writtenClass || *writtenClass < 0 || *writtenClass > kCapacityClassCount)
            return false;
        ++known;
    }
    // No key twice, no other key, no other section or line.
    return known == keyCount && file.ContentLineCount() == 1 + known;
}

PrintFlagSet ReadPrintFlags(const CProfileFile& file)
{
    PrintFlagSet flags{};
    for (int i = 0; i < kPrintFlagCount; ++i)
        flags[i] = file.ReadString(kConfigSection, PrintFlags()[i].key) == QLatin1String("1");
    return flags;
}

void WritePrintFlags(CProfileFile& file, const PrintFlagSet& flags)
{
    for (int i = 0; i < kPrintFlagCount; ++i)
        file.WriteString(kConfigSection, PrintFlags()[i].key, flags[i] ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList MemoTextToLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString LinesToMemoText(const QStringList& lines)
{
    return lines.join(u'\n');
}

}  // namespace zave::report
