/*
 * Holds the stock phrase data and the phrase lists behind each phrase combo of the editor.
 * PhraseGroups gives, for each group, its control names, its number and its list file under
 * c:\laudo. InitialPhrases gives a list's entries before any file is read. StockPhrases and
 * ShownPhrase map a stored conclusion to its wording in the report's language. A PhraseList keeps
 * its entries in memory and reads and writes them as code page 1252 lines through Load and Save;
 * Add, Remove and ChequeoFrase only change or test the list in memory. AppendPhraseToMemo adds a
 * phrase to a memo's lines.
 */
#include "zave/lodamir/phrase_list.h"

#include "zave/lodamir/translate.h"

#include <zave/codepage.h>
#include <zave/paths.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zave::report {

namespace {

bool LessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// A phrase file is at most a few kilobytes; a larger one is a damaged file, not a list.
constexpr std::uintmax_t kMaxPhraseFileSize = 4u << 20;

}  // namespace

const std::array<PhraseGroup, kPhraseGroupCount>& PhraseGroups()
{
    // The number in each row matches the row's position in the array, and the editor indexes this
    // table by that number.
    static const std::array<PhraseGroup, kPhraseGroupCount> groups = {{
        {"cb_MotivoTeste", 0, "sbIncluirMotivo", "sbApagarMotivo", "sb_MotivoDelete", "c:\\laudo\\motivo.box", false},
        {"cb_MedicamentosUsos", 1, "sbIncluirMedicamento", "sbApagarMedicamento", "sb_MedicamentosUsos",
         "c:\\laudo\\medicamento.box", true},
        {"cb_Historico", 2, "sbIncluirHistorico", "sbApagarHistorico", "sb_Historico", "c:\\laudo\\historico.box", false},
        {"cb_FactoresRisco", 3, "sbIncluirFatores", "sbApagarFatores", "sb_FactoresRisco", "c:\\laudo\\fatores.box", false},
        {"cb_SintomasAntesTeste", 4, "sbIncluirSintomas", "sbApagarSintomas", "sb_SintomasAntesTeste",
         "c:\\laudo\\sintomas.box", false},
        {"cb_Devido", 5, "sbIncluirDevido", "sbApagarDevido", "sb_Devido", "c:\\laudo\\devido.box", false},
        {"cb_PresionArterial", 6, "sbIncluirComportamentoPA", "sbApagarComportamentoPA", "sb_ComportamientoPA",
         "c:\\laudo\\comportamento.box", false},
        {"cb_SintomasDuranteTeste", 7, "sbIncluirDepois", "sbApagarDepois", "sb_SintomasDuranteTeste",
         "c:\\laudo\\sintomasdurante.box", false},
        {"cb_ECG_AntesTest", 8, "sbIncluirAntes", "sbApagarAntes", "sb_ECG_AntesTeste", "c:\\laudo\\antesteste.box", false},
        {"cb_ECG_DespuesTest", 9, "sbIncluirApos", "sbApagarApos", "sb_ECG_DespuesTeste", "c:\\laudo\\aposteste.box",
         false},
        {"cbArritmias", 10, "sbIncluirArritmias", "sbApagarArritmias", "sb_Arritmias", "c:\\laudo\\arritmias.box", false},
        {"cbDisturbios", 11, "sbIncluirDisturbios", "sbApagarDisturbios", "sb_DisturbiosConduccion",
         "c:\\laudo\\disturbios.box", false},
        {"cb_Conclusion", 12, "sbIncluirConclusao", "sbApagarConclusao", "sb_Conclusion", "c:\\laudo\\conclusao.box", false},
        {"cb_Comentarios", 13, "sbIncluirComentarios", "sbApagarComentarios", "sb_Comentarios", "c:\\laudo\\comentario.box",
         false},
    }};
    return groups;
}

QStringList InitialPhrases(int group)
{
    switch (group) {
    // Groups 6, 8, 9 and 10 start with a single empty entry; other groups not listed start with
    // none.
    case 6:
    case 8:
    case 9:
    case 10:
        return {QString()};
    case 12:
        // These texts must match the stored strings of StockPhrases character for character,
        // trailing space included, because ShownPhrase compares them exactly.
        return {
            QStringLiteral("T.E. NÃO REVELANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDICA"),
            QStringLiteral("T.E. REVEÇLANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDIA (POSITIVO)"),
            QStringLiteral("T.E. SUGESTIVO DE ISQUEMIA MIOCÁRDICA"),
            QStringLiteral("T.E. ANORMAL POR ARRITMIA"),
            QStringLiteral("T.E. ANORMAL POR RESPOSTA CLÍNICA"),
            QStringLiteral("T.E. ANORMAL POR HIPERTENSÃO ARTERIAL VASO-REATIVA"),
            QStringLiteral("T.E. ANORMAL POR DISTÚRBIO DE CONDUÇÃO"),
            QStringLiteral("T.E. ANORMAL POR ALTERAÇÃO DE COMPREMETIMENTO DO INOTROPISMO VENTRICULAR"),
            QStringLiteral("T.E. INCONCLUSIVO"),
            QStringLiteral("T.E. INEFICAZ "),
        };
    default:
        return {};
    }
}

// Each row holds a conclusion as stored in the list file, together with its wording in each report
// language.
std::span<const StockPhrase> StockPhrases()
{
    // clang-format off
    static constexpr StockPhrase kPhrases[] = {
        {"T.E. NÃO REVELANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDICA",
         "EXERCISE TEST SHOWING NO CHANGES CONSISTENT WITH MYOCARDIAL ISCHEMIA",
         "P.E. SIN ALTERACIONES COMPATIBLES CON ISQUEMIA MIOCÁRDICA",
         "T.E. NÃO REVELANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDICA"},
        {"T.E. REVEÇLANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDIA (POSITIVO)",
         "EXERCISE TEST SHOWING CHANGES CONSISTENT WITH MYOCARDIAL ISCHEMIA (POSITIVE)",
         "P.E. CON ALTERACIONES COMPATIBLES CON ISQUEMIA MIOCÁRDICA (POSITIVA)",
         "T.E. REVELANDO ALTERAÇÕES COMPATÍVEIS COM ISQUEMIA MIOCÁRDICA (POSITIVO)"},
        {"T.E. SUGESTIVO DE ISQUEMIA MIOCÁRDICA",
         "EXERCISE TEST SUGGESTIVE OF MYOCARDIAL ISCHEMIA",
         "P.E. SUGESTIVA DE ISQUEMIA MIOCÁRDICA",
         "T.E. SUGESTIVO DE ISQUEMIA MIOCÁRDICA"},
        {"T.E. ANORMAL POR ARRITMIA",
         "EXERCISE TEST ABNORMAL BECAUSE OF ARRHYTHMIA",
         "P.E. ANORMAL POR ARRITMIA",
         "T.E. ANORMAL POR ARRITMIA"},
        {"T.E. ANORMAL POR RESPOSTA CLÍNICA",
         "EXERCISE TEST ABNORMAL BECAUSE OF CLINICAL RESPONSE",
         "P.E. ANORMAL POR RESPUESTA CLÍNICA",
         "T.E. ANORMAL POR RESPOSTA CLÍNICA"},
        {"T.E. ANORMAL POR HIPERTENSÃO ARTERIAL VASO-REATIVA",
         "EXERCISE TEST ABNORMAL BECAUSE OF VASOREACTIVE ARTERIAL HYPERTENSION",
         "P.E. ANORMAL POR HIPERTENSIÓN ARTERIAL VASORREACTIVA",
         "T.E. ANORMAL POR HIPERTENSÃO ARTERIAL VASO-REATIVA"},
        {"T.E. ANORMAL POR DISTÚRBIO DE CONDUÇÃO",
         "EXERCISE TEST ABNORMAL BECAUSE OF CONDUCTION DISTURBANCE",
         "P.E. ANORMAL POR TRASTORNO DE LA CONDUCCIÓN",
         "T.E. ANORMAL POR DISTÚRBIO DE CONDUÇÃO"},
        {"T.E. ANORMAL POR ALTERAÇÃO DE COMPREMETIMENTO DO INOTROPISMO VENTRICULAR",
         "EXERCISE TEST ABNORMAL BECAUSE OF IMPAIRED VENTRICULAR INOTROPISM",
         "P.E. ANORMAL POR COMPROMISO DEL INOTROPISMO VENTRICULAR",
         "T.E. ANORMAL POR ALTERAÇÃO DE COMPROMETIMENTO DO INOTROPISMO VENTRICULAR"},
        {"T.E. INCONCLUSIVO",
         "EXERCISE TEST INCONCLUSIVE",
         "P.E. NO CONCLUYENTE",
         "T.E. INCONCLUSIVO"},
        {"T.E. INEFICAZ ",
         "EXERCISE TEST INEFFECTIVE",
         "P.E. INEFICAZ",
         "T.E. INEFICAZ"},
    };
    // clang-format on
    return kPhrases;
}

// The match is exact and case-sensitive. An entry that is not a stock phrase is returned
// unchanged, and any language other than Spanish or Portuguese gets the English wording.
QString ShownPhrase(const QString& entry, int language)
{
    for (const StockPhrase& phrase : StockPhrases()) {
        if (entry != QString::fromUtf8(phrase.stored))
            continue;
        switch (language) {
        case TTranslate::kSpanish:
            return QString::fromUtf8(phrase.spanish);
        case TTranslate::kPortuguese:
            return QString::fromUtf8(phrase.portuguese);
        default:
            return QString::fromUtf8(phrase.english);
        }
    }
    return entry;
}

PhraseList::PhraseList(std::filesystem::path file, bool sorted, QStringList initial)
    : file_(std::move(file)), sorted_(sorted), entries_(std::move(initial))
{
}

bool PhraseList::Load(QString* error)
{
    // The entries are cleared first, so any failure below leaves the list empty rather than
    // keeping the initial or earlier entries.
    entries_.clear();
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("Cannot open file %1").arg(QString::fromStdString(file_.string()));
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec))
        return fail();
    const auto size = std::filesystem::file_size(file_, ec);
    if (ec || size > kMaxPhraseFileSize)
        return fail();
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return fail();
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail();
    // Lines end in CR LF, LF or CR; a last line break does not start an empty entry.
    std::size_t start = 0;
    // Worked example: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps an empty middle entry. An
    // empty file gives no entries and still returns true.
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        entries_.append(QString::fromStdString(Cp1252ToUtf8(std::string_view(bytes).substr(start, end - start))));
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    if (sorted_)
        std::stable_sort(entries_.begin(), entries_.end(), LessIgnoringCase);
    return true;
}

bool PhraseList::Save(QString* error) const
{
    std::string bytes;
    for (const QString& entry : entries_) {
        // Each entry is converted back to code page 1252 and ends in CR LF. An empty list writes
        // an empty file.
        bytes += Utf8ToCp1252(entry.toStdString());
        bytes += "\r\n";
    }
    try {
        paths::WriteFileAtomically(file_, bytes);
    } catch (const std::exception&) {
        // Any std::exception thrown by the write becomes a false return, with the message put in
        // error when error is given.
        if (error)
            *error = QStringLiteral("Cannot create file %1").arg(QString::fromStdString(file_.string()));
        return false;
    }
    return true;
}

QStringList PhraseList::Shown() const
{
    QStringList shown;
    for (const QString& entry : entries_)
        shown << ShownPhrase(entry, language_);
    return shown;
}

bool PhraseList::ChequeoFrase(const QString& text) const
{
    // The text counts as present when it equals a stored entry or its shown wording, so with
    // English shown, "EXERCISE TEST INCONCLUSIVE" is refused as well as "T.E. INCONCLUSIVO".
    return !text.isEmpty() && !entries_.contains(text, Qt::CaseSensitive) && !Shown().contains(text, Qt::CaseSensitive);
}

int PhraseList::Add(const QString& text)
{
    if (!sorted_) {
        entries_.append(text);
        return static_cast<int>(entries_.size() - 1);
    }
    // upper_bound needs entries_ already in case-insensitive order, and it places the text after
    // any entries equal to it ignoring case. For example, adding "beta" to "alpha", "Beta" returns
    // 2.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), text, LessIgnoringCase);
    const auto index = at - entries_.begin();
    entries_.insert(index, text);
    return static_cast<int>(index);
}

bool PhraseList::Remove(int index)
{
    // An out-of-range index, such as -1 for no selection, changes nothing and returns false.
    if (index < 0 || index >= entries_.size())
        return false;
    entries_.removeAt(index);
    return true;
}

bool AppendPhraseToMemo(QStringList& memo, const QString& phrase)
{
    // An empty phrase, or one already in the memo ignoring case, is not added, and false is
    // returned.
    if (phrase.isEmpty() || memo.contains(phrase, Qt::CaseInsensitive))
        return false;
    memo.append(phrase);
    return true;
}

}  // namespace zave::report
