#include "zave/lodamir/findings_file.h"

#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

#include <algorithm>
#include <string>

namespace zave::report {

namespace {

constexpr const char* kSection = "Laudo";
constexpr const char* kConfigSection = "Config";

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

std::array<Sentence, 8> ComposeSentences(const TTranslate& tr, const SentenceInputs& in, const PrintFlagSet& flags)
{
    const auto T = [&tr](int n) { return tr.GetTranslate(n); };
    const auto when = [&flags](PrintFlag flag, const QString& text) { return flags[flag] ? text : QString(); };
    return {{
        {"Variacion_PA0", when(PrintPA, T(24) + ": " + in.systolicBase + "/" + in.diastolicBase)},
        {"Variacion_PA1", when(PrintPA, T(43) + " " + in.pasMaxima + " (" + in.porcAumentoPAS + " " + T(29) + ").")},
        {"Variacion_PA2", when(PrintPA, T(44) + " " + in.padMaxima + " (" + in.porcAumentoPAD + " " + T(30) + ").")},
        {"Comportamiento_FC0", when(PrintFC, T(36) + "= " + in.fcSubMaxima + ",  " + T(37) + "= " + in.fcMaxima +
                                                 ",  " + T(39) + "= " + in.fcAlcanzada)},
        {"Comportamiento_FC1", when(PrintFC, in.porcFcAlcanzada + " " + T(40))},
        {"Capacidad_Fisica", when(PrintCapacidadFisica, in.capacityClass + ". " + T(110) + ": " + in.mets +
                                                            " METs. " + T(10) + ": " + in.imc + ".")},
        {"Analisis_ST", when(PrintST, in.stDirection + in.stConcavity)},
        {"Analisis_T", when(Print_T, in.tForm + in.tAmplitude + in.tPolarity)},
    }};
}

void WriteFindings(CProfileFile& file, const MemoLines& memos, const std::array<Sentence, 8>& sentences)
{
    file.WriteString(kSection, "Save", QStringLiteral("Yes"));
    for (int g = 0; g < kFindingsGroupCount; ++g) {
        const FindingsGroup& group = FindingsGroups()[g];
        const QStringList& lines = memos[g];
        file.WriteString(kSection, group.countKey, QString::number(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            file.WriteString(kSection, group.linePrefix + std::to_string(i), lines[i]);
    }
    for (const Sentence& sentence : sentences)
        file.WriteString(kSection, sentence.key, sentence.text);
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
