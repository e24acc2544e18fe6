/*
 * Translates numbered interface texts into English, Spanish or Portuguese using one fixed table,
 * and lists which form controls take which text number. `TTranslate::Text` does the lookup for a
 * number and a language, and `GetTranslate` applies the language held by a translator instance.
 * `FromExchange` builds that instance from the exchange profile, so a translator must be made from
 * a loaded exchange file before captions can be set in the user's language. `TranslatedCaptions`
 * pairs control names with text numbers so callers can caption every listed control in one loop.
 */
#include "zave/lodamir/translate.h"

#include "zave/lodamir/profile_file.h"

#include <array>

namespace zave::report {

namespace {

// One text number with its three renderings, stored as UTF-8 literals and converted with
// `fromUtf8` on lookup. The numbers in `kTable` skip values (there is no 7 or 14, for example), so
// lookups compare `number` instead of indexing the array by it.
struct Row {
    int number;
    const char* english;
    const char* spanish;
    const char* portuguese;
};

// clang-format off
constexpr Row kTable[] = {
    {1, "Patient ID", "ID Paciente", "ID do Paciente"},
    {2, "Patient's Name", "Nombre del paciente", "Nome do Paciente"},
    {3, "Age", "Edad", "Idade"},
    {4, "Referral", "Solicitante", "Solicitante"},
    {5, "Height", "Altura", "Altura"},
    {6, "Weight", "Peso", "Peso"},
    {8, "Protocol", "Protocolo", "Protocolo"},
    {9, "Sex", "Sexo", "Sexo"},
    {10, "BMI", "IMC", "IMC"},
    {11, "Historical", "Histórico", "Histórico"},
    {12, "Reason for Test", "Motivo del Examen", "Motivo do Teste"},
    {13, "Medication taken", "Medicación", "Medicamento em uso"},
    {15, "Erase", "Borrar", "Apagar"},
    {16, "Halted Test", "Examen suspendido debido a_", "Teste suspenso devido a:"},
    {19, "Risk Factors", "Factores de Riesgo", "Fatores de Risco"},
    {20, "Symptoms before test", "Síntomas antes del examen", "Síntomas Antes do Teste"},
    {22, "ECG", "ECG", "ECG"},
    {23, "Blood pressure", "Presión Arterial", "Pressão Arterial"},
    {24, "Before test (Basal)", "Antes del examen (Basal)", "Antes do Teste (Basal)"},
    {25, "Resting", "Acostado", "Deitado"},
    {26, "Standing", "De pie", "Em pé"},
    {27, "B. P. Behavior", "Comportamiento de la P.A.", "Comportamento da P.A."},
    {29, "% increase systolic pressure", "% de aumento de la Presión Sistólica", "% de aumento da Pressão Sistólica"},
    {30, "% increase diastolic pressure", "% de aumento de la Presión Diastólica", "% de aumento da Pressão Diastólica"},
    {31, "Symptoms during test", "Síntomas durante el examen", "Sintomas durante o teste"},
    {32, "ECG analysis", "Análisis del Electrocardiograma", "Análise de Eletrocardiograma"},
    {33, "BP", "PA", "PA"},
    {34, "After test", "Después del examen", "Após o teste"},
    {35, "Heart Rate [bpm]", "Frecuencia Cardíaca [lpm]", "Freqüência Cardíaca [bpm]"},
    {36, "Sub-Maximum: ", "Sub-Máxima", "Sub-Máxima"},
    {37, "Maximum", "Máxima", "Máxima"},
    {38, "Reached", "Alcanzado", "Alcançado"},
    {39, "Reached", "Alcanzada", "Alcançada"},
    {40, "% of maximum pre-established H.R.", "% de la F.C. máxima preestablecida", "% da freqüência máxima preconizada"},
    {41, "Stress Test Analysis", "Análisis Ergométrico", "Análise Ergométrico"},
    {42, "Arrhythmia", "Arritmias", "Arritmias"},
    {43, "Maximum During Test", "Máxima sistólica durante el examen", "Máxima sistolica durante o teste"},
    {44, "Maximum During Test", "Máxima diastólica durante el examen", "Máxima diastólica durante o teste"},
    {45, "Conduction disturbances", "Trastornos de conducción", "Disturbios de Condução"},
    {46, "T-wave analysis", "Análisis de la onda T", "Análise da Onda T"},
    {47, "Positive", "Positiva", "Positiva"},
    {48, "Biphasic", "Bifásica", "Difásica"},
    {49, "Negative", "Negativa", "Negativa"},
    {50, "Asymmetrical", "Asimétrica", "Assimétrica"},
    {51, "Symmetrical", "Simétrica", "Simétrica"},
    {52, "Normal Amplitude", "Amplitud Normal", "Amplitude Normal"},
    {53, "Reduced Amplitude", "Amplitud Disminuída", "Amplitude Diminuida"},
    {54, "Extended Amplitude", "Amplitud Aumentada", "Amplitude Prolongada"},
    {55, "ST-segment analysis", "Análisis del segmento ST", "Análise do Segmento ST"},
    {60, "Direction", "Dirección", "Direção"},
    {61, "Ascending", "Ascendente", "Ascendente"},
    {62, "Descending", "Descendente", "Descendente"},
    {63, "Horizontal", "Horizontal", "Horizontal"},
    {64, "Slow ascendant", "Ascendente lento", "Ascendente lento"},
    {65, "Slow descendant", "Descendente lento", "Descendente lento"},
    {66, "Concavity", "Concavidad", "Concavidade"},
    {67, "Upward", "Hacia arriba", "Para cima"},
    {68, "Downward", "Hacia abajo", "Para Baixo"},
    {69, "Rectified", "Rectificada", "Retificada"},
    {71, "Physical", "Capacidad física", "Capacidade Física"},
    {73, "Very weak", "Muy débil", "Muito Fraca"},
    {74, "Weak", "Débil", "Fraca"},
    {75, "Reasonable", "Razonable", "Razoável"},
    {76, "Good", "Buena", "Boa"},
    {77, "Excellent", "Excelente", "Excelente"},
    {79, "O2 A.H.A. consumption", "Consumo de O2 A.H.A.", "Consumo de O2 A.H.A."},
    {93, "Conclusions", "Conclusiones", "Conclusão"},
    {94, "Additional Information", "Información Adicional", "Información Adicional"},
    {110, "O2 consumption", "Consumo de O2", "Consumo de O2"},
    {112, "Male", "Masculino", "Masculino"},
    {113, "Female", "Femenino", "Feminino"},
    {114, "Report Generator", "Editor de Reporte", "Laudo"},
    {115, "Seated", "Sentado", "Sentado"},
    {116, "To qualify impression", "Habilitar Impresión", "Para qualificar a impressão"},
    // The blood-pressure chart's legend.
    {117, "Sys.", "Sist.", "Sist."},
    {118, "Dia.", "Diast.", "Diast."},
    // The phrase lists' delete buttons.
    {119, "Delete option", "Borrar opción", "Apagar Opção"},
};

// Control names paired with `kTable` numbers. Several controls share one number, for example every
// `sbApagar...` button takes 15 and every `cb_Print_...` box takes 116, so the list can be longer
// than the table. A number listed here but missing from `kTable` would caption its control with an
// empty text.
constexpr CaptionControl kCaptions[] = {
    {"lbPatID", 1}, {"lbNomePaciente", 2}, {"lbIdade", 3}, {"lbSolicitante", 4}, {"lbAltura", 5},
    {"lbPeso", 6}, {"lbProtocolo", 8}, {"lbSexo", 9}, {"lbIMC", 10},
    {"ts_Historico", 11}, {"gb_Historico", 11}, {"gb_MotivoTeste", 12}, {"gb_MedicamentosUso", 13},
    {"sbApagarMotivo", 15}, {"sbApagarMedicamento", 15}, {"sbApagarHistorico", 15}, {"sbApagarDevido", 15},
    {"sbApagarAntes", 15}, {"sbApagarApos", 15}, {"sbApagarArritmias", 15}, {"sbApagarComentarios", 15},
    {"sbApagarComportamentoPA", 15}, {"sbApagarConclusao", 15}, {"sbApagarDepois", 15},
    {"sbApagarDisturbios", 15}, {"sbApagarFatores", 15}, {"sbApagarSintomas", 15},
    {"gb_Devido", 16}, {"gb_FactoresRisco", 19}, {"gb_SintomasAntesTeste", 20}, {"ts_ECG", 22},
    {"gb_PresionArterial", 23}, {"gb_PresionArterialBis", 23}, {"lb_PA", 23},
    {"lb_AntesTeste", 24}, {"lb_ECG_AntesTeste", 24}, {"rb_Deitado", 115}, {"rb_EmPe", 26},
    {"gb_ComportamientoPA", 27}, {"lb_PorcAumentoPAS", 29}, {"lb_PorcAumentoPAD", 30},
    {"gb_SintomasDuranteTeste", 31}, {"lb_AnalisisECG", 32}, {"ts_PA", 33}, {"lb_ECG_DespuesTeste", 34},
    {"gb_FC", 35}, {"lb_FC", 35}, {"lb_FC_SubMaxima", 36}, {"lb_FC_Maxima", 37}, {"lb_FC_Alcanzado", 38},
    {"lb_FC_Alcanzada", 39}, {"lb_FC_MaximaPreestablecida", 40}, {"ts_Analise", 41}, {"gb_Arritmias", 42},
    {"lb_PASMaxima", 43}, {"lb_PADMaxima", 44}, {"gb_DisturbiosConduccion", 45}, {"gb_AnalisisT", 46},
    {"sbConca_Positiva", 47}, {"sbConca_Difasica", 48}, {"sbConca_Negativa", 49},
    {"sbConca_Assimetrica", 50}, {"sbConca_Simetrica", 51}, {"sbConca_AmplitudNormal", 52},
    {"sbConca_AmplitudDisminuida", 53}, {"sbConca_AmplitudAumentada", 54}, {"gb_AnalisisST", 55},
    {"lb_Y_Direccion", 60}, {"sbConca_Y_Ascendente", 61}, {"sbConca_Y_Descendente", 62},
    {"sbConca_Y_Horizontal", 63}, {"sbConca_Y_AscLento", 64}, {"sbConca_Y_DescLento", 65},
    {"lb_Y_Concavidad", 66}, {"sbConca_Y_ParaCima", 67}, {"sbConca_Y_ParaBaixo", 68},
    {"sbConca_Y_Retificada", 69}, {"gb_CapacidadFisica", 71}, {"sb_MuitoFraca", 73}, {"sb_Fraca", 74},
    {"sb_Razoavel", 75}, {"sb_Boa", 76}, {"sb_Excelente", 77}, {"lb_ConsumoO2", 79},
    {"ts_Conclusiones", 93}, {"gb_Conclusion", 93}, {"gb_Comentarios", 94}, {"lb_ConsumoMiocardio", 110},
    {"rb_Acostado", 25}, {"cb_Print_PA", 116}, {"cb_Print_FC", 116}, {"cb_Print_CapacidadFisica", 116},
    {"cb_Print_ST", 116}, {"cb_Print_T", 116},
};
// clang-format on

}  // namespace

// The span views the static array itself, so it stays valid for the whole program and callers may
// keep it.
std::span<const CaptionControl> TranslatedCaptions()
{
    return kCaptions;
}

// Reads the integer key `Language` of the `laudo` section, falling back to `kEnglish` when the key
// is absent. Any other integer passes to the constructor unchanged, and `Text` later treats an
// unrecognised language as English.
TTranslate TTranslate::FromExchange(const CProfileFile& exchange)
{
    return TTranslate(exchange.ReadInteger("laudo", "Language", kEnglish));
}

// Static, so callers can translate without an instance, as when the form's designed captions are
// set in Portuguese before any exchange file is read.
QString TTranslate::Text(int text, int language)
{
    // Linear scan over `kTable`, where the first row whose number matches decides the result. The
    // table is small, so no index is built.
    for (const Row& row : kTable) {
        if (row.number != text)
            continue;
        // Worked example: `Text(25, kPortuguese)` stops at row 25 and returns "Deitado", while
        // `Text(25, kSpanish)` returns "Acostado" from the same row.
        switch (language) {
        case kSpanish:
            return QString::fromUtf8(row.spanish);
        case kPortuguese:
            return QString::fromUtf8(row.portuguese);
        // Covers `kEnglish` and every value that is neither Spanish nor Portuguese, so a bad
        // `Language` key still yields readable English texts rather than nothing.
        default:
            return QString::fromUtf8(row.english);
        }
    }
    // Reached only when no row carries the number, for example `Text(7, kEnglish)`. The caller
    // gets a null, empty `QString` rather than an error.
    return QString();
}

// Uses the language fixed when the translator was built. Changing the user's language therefore
// means building a new translator, for example through `FromExchange`, rather than changing this
// one.
QString TTranslate::GetTranslate(int text) const
{
    return Text(text, language_);
}

}  // namespace zave::report
