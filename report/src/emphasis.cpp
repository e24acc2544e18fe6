/*
 * Tracks which buttons of the form are shown bold as the pointer moves. Buttons are gathered in
 * groups, and each group lists the areas that belong to it. Entering a button makes it the only
 * bold button of its group. Entering one of a group's areas clears that group's bold button.
 * IsButton and IsArea let the caller choose which controls to pass to PointerOver, and PointerOver
 * reports whether the bold set changed, so the caller repaints only then.
 */
#include "zave/lodamir/emphasis.h"

namespace zave::report {

namespace {

// These names are compared exactly with widget object names, so a widget whose name is not listed
// here never takes part in emphasis.
constexpr const char* kButtons1[] = {"sbIncluirMotivo",      "sbApagarMotivo",    "sbIncluirMedicamento",
                                     "sbApagarMedicamento",  "sbIncluirHistorico", "sbApagarHistorico",
                                     "sbIncluirFatores",     "sbApagarFatores",   "sbIncluirSintomas",
                                     "sbApagarSintomas",     "sbIncluirDevido",   "sbApagarDevido"};
constexpr const char* kAreas1[] = {"ts_Historico",     "gb_MotivoTeste",        "gb_MedicamentosUso", "gb_Historico",
                                   "gb_FactoresRisco", "gb_SintomasAntesTeste", "gb_Devido"};
constexpr const char* kButtons2[] = {"sbIncluirComportamentoPA", "sbApagarComportamentoPA", "sbIncluirAntes",
                                     "sbApagarAntes",            "sbIncluirApos",           "sbApagarApos",
                                     "sbIncluirDepois",          "sbApagarDepois"};
constexpr const char* kAreas2[] = {"gb_PresionArterial",   "gb_PresionArterialBis",    "gb_ComportamientoPA",
                                   "dbm_ComportamientoPA", "gb_SintomasDuranteTeste",  "dbm_SintomasDuranteTeste",
                                   "gb_AnalisisECG",       "dbm_ECG_AntesTeste",       "dbm_ECG_DespuesTeste",
                                   "gb_FC"};
constexpr const char* kButtons3[] = {"sbIncluirArritmias", "sbApagarArritmias", "sbIncluirDisturbios",
                                     "sbApagarDisturbios"};
constexpr const char* kAreas3[] = {"ts_Analise", "gb_Arritmias", "gb_DisturbiosConduccion", "gb_AnalisisST",
                                   "gb_AnalisisT"};
constexpr const char* kButtons4[] = {"sbConca_Positiva",       "sbConca_Negativa",           "sbConca_Difasica",
                                     "sbConca_Simetrica",      "sbConca_Assimetrica",        "sbConca_AmplitudNormal",
                                     "sbConca_AmplitudDisminuida", "sbConca_AmplitudAumentada"};
// Groups 4 and 5 share this list, and all four names also appear in kAreas3. Entering any of them
// clears the bold button of groups 3, 4 and 5 together.
constexpr const char* kAreas45[] = {"gb_Arritmias", "gb_DisturbiosConduccion", "gb_AnalisisST", "gb_AnalisisT"};
constexpr const char* kButtons5[] = {"sbConca_Y_Ascendente", "sbConca_Y_Descendente", "sbConca_Y_Horizontal",
                                     "sbConca_Y_AscLento",   "sbConca_Y_DescLento",   "sbConca_Y_ParaCima",
                                     "sbConca_Y_ParaBaixo",  "sbConca_Y_Retificada"};
constexpr const char* kButtons6[] = {"sb_MuitoFraca", "sb_Fraca", "sb_Razoavel", "sb_Boa", "sb_Excelente"};
constexpr const char* kButtons7[] = {"sbIncluirConclusao", "sbApagarConclusao", "sbIncluirComentarios",
                                     "sbApagarComentarios"};
constexpr const char* kAreas7[] = {"gb_Conclusion", "gb_Comentarios"};

// Group 6 has no areas. Once one of its buttons is bold, only entering another of its buttons
// changes which one.
const EmphasisGroup kGroups[] = {
    {kButtons1, kAreas1}, {kButtons2, kAreas2}, {kButtons3, kAreas3}, {kButtons4, kAreas45},
    {kButtons5, kAreas45}, {kButtons6, {}},     {kButtons7, kAreas7},
};

// A linear scan of the table. An empty span returns false, which is why no area ever matches group
// 6.
bool Contains(std::span<const char* const> names, const QString& name)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

}  // namespace

std::span<const EmphasisGroup> EmphasisGroups()
{
    return kGroups;
}

bool Emphasis::IsButton(const QString& control)
{
    for (const EmphasisGroup& g : kGroups) {
        if (Contains(g.buttons, control))
            return true;
    }
    return false;
}

bool Emphasis::IsArea(const QString& control)
{
    for (const EmphasisGroup& g : kGroups) {
        if (Contains(g.areas, control))
            return true;
    }
    return false;
}

bool Emphasis::PointerOver(const QString& control)
{
    // A copy is taken first so the result can tell whether this move changed anything. With
    // sbIncluirMotivo bold, entering sbApagarMotivo swaps the two and returns true. Entering
    // sbApagarMotivo again leaves the same set and returns false.
    const std::set<QString> before = bold_;
    for (const EmphasisGroup& g : kGroups) {
        if (Contains(g.buttons, control)) {
            for (const char* b : g.buttons)
                bold_.erase(QString::fromLatin1(b));
            bold_.insert(control);
        }
        // An area clears the group's buttons without bolding any of them. The loop does not stop
        // at the first match, so an area listed in several groups clears each of them.
        if (Contains(g.areas, control)) {
            for (const char* b : g.buttons)
                bold_.erase(QString::fromLatin1(b));
        }
    }
    return bold_ != before;
}

}  // namespace zave::report
