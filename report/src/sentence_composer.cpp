#include "zave/lodamir/sentence_composer.h"

#include "zave/lodamir/clinical_indices.h"
#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

#include <zave/log.h>

#include <algorithm>
#include <vector>

namespace zave::report {

namespace {

constexpr const char* kExchangeSection = "laudo";
constexpr const char* kFindingsSection = "Laudo";

constexpr const char* kSpinNames[kSpinCount] = {
    "se_PresionSistolicaAcostado", "se_PresionDiastolicaAcostado", "se_PresionSistolicaSentado",
    "se_PresionDiastolicaSentado", "se_PresionSistolicaParado",    "se_PresionDiastolicaParado",
    "se_PASMaxima",                "se_PADMaxima",                 "se_FC_SubMaxima",
    "se_FC_Maxima",                "se_FC_Alcanzada",
};

constexpr const char* kCapacityButtons[] = {"sb_MuitoFraca", "sb_Fraca", "sb_Razoavel", "sb_Boa", "sb_Excelente"};
constexpr const char* kDirectionButtons[] = {"sbConca_Y_Ascendente", "sbConca_Y_Descendente", "sbConca_Y_Horizontal",
                                             "sbConca_Y_AscLento", "sbConca_Y_DescLento"};
constexpr const char* kConcavityButtons[] = {"sbConca_Y_ParaCima", "sbConca_Y_ParaBaixo", "sbConca_Y_Retificada"};
constexpr const char* kPolarityButtons[] = {"sbConca_Positiva", "sbConca_Difasica", "sbConca_Negativa"};
constexpr const char* kFormButtons[] = {"sbConca_Assimetrica", "sbConca_Simetrica"};
constexpr const char* kAmplitudeButtons[] = {"sbConca_AmplitudNormal", "sbConca_AmplitudDisminuida",
                                             "sbConca_AmplitudAumentada"};

constexpr const char* kThresholdLabels[] = {"lb_MuitoFracaV", "lb_Fraca_1", "lb_Fraca_2", "lb_Razoavel_1",
                                            "lb_Razoavel_2",  "lb_Boa_1",   "lb_Boa_2",   "lb_ExcelenteV"};
constexpr const char* kThresholdMetLabels[] = {"lb_MuitoFracaV_MET", "lb_Fraca_1_MET",    "lb_Fraca_2_MET",
                                               "lb_Razoavel_1_MET",  "lb_Razoavel_2_MET", "lb_Boa_1_MET",
                                               "lb_Boa_2_MET",       "lb_ExcelenteV_MET"};
// Placeholders the threshold labels show until an age sets them.
constexpr const char* kThresholdPlaceholders[] = {"25", "25", "34", "25", "34", "25", "34", "25"};

constexpr const char* kOxygenEdits[] = {"e_ConsumoMiocardioO2", "e_ConsumoMiocardioO2METs"};

const QString kNineBlanks = QStringLiteral("         ");

// The direction, form and amplitude fragments carry nine blanks after the caption.
bool TakesNineBlanks(ChoiceGroup group)
{
    return group == ChoiceGroup::STDirection || group == ChoiceGroup::TForm || group == ChoiceGroup::TAmplitude;
}

// The fragment a choice of the group gives in a language: the caption of its button in that
// language; empty for no choice (0).
QString FragmentIn(ChoiceGroup group, int choice, int language)
{
    if (choice < 1 || choice > static_cast<int>(ChoiceButtons(group).size()))
        return QString();
    const std::string_view button = ChoiceButtons(group)[choice - 1];
    for (const CaptionControl& control : TranslatedCaptions()) {
        if (control.name == button)
            return TTranslate::Text(control.text, language) + (TakesNineBlanks(group) ? kNineBlanks : QString());
    }
    return QString();
}

constexpr int kLanguages[] = {TTranslate::kEnglish, TTranslate::kSpanish, TTranslate::kPortuguese};
constexpr int kLanguageCount = 3;
// The groups whose fragments make the ST and the T sentence, in their order there.
constexpr ChoiceGroup kSTParts[] = {ChoiceGroup::STDirection, ChoiceGroup::STConcavity};
constexpr ChoiceGroup kTParts[] = {ChoiceGroup::TForm, ChoiceGroup::TAmplitude, ChoiceGroup::TPolarity};

// The choices of `parts` whose fragments, one after the other, make the sentence in one of the
// languages (0 for a part that adds nothing); nothing when no choices do. A reader drops the
// blanks that end a value, so they do not count.
std::optional<std::vector<int>> ChoicesComposing(const QString& sentence, std::span<const ChoiceGroup> parts)
{
    const QString wanted = sentence.trimmed();
    for (const int language : kLanguages) {
        std::vector<int> choices(parts.size(), 0);
        for (;;) {
            QString composed;
            for (std::size_t p = 0; p < parts.size(); ++p)
                composed += FragmentIn(parts[p], choices[p], language);
            if (composed.trimmed() == wanted)
                return choices;
            // The next combination, the first part counting fastest.
            std::size_t p = 0;
            while (p < parts.size() && ++choices[p] > static_cast<int>(ChoiceButtons(parts[p]).size()))
                choices[p++] = 0;
            if (p == parts.size())
                break;
        }
    }
    return std::nullopt;
}

// The class a capacity sentence begins with, in any of the editor's languages; 0 for none.
int ClassNamedIn(const QString& sentence)
{
    for (const int language : kLanguages) {
        for (int c = 1; c <= static_cast<int>(ChoiceButtons(ChoiceGroup::Capacity).size()); ++c) {
            if (sentence.startsWith(FragmentIn(ChoiceGroup::Capacity, c, language) + QStringLiteral(". ")))
                return c;
        }
    }
    return 0;
}

// The METs a stored capacity sentence names after its class, in any of the editor's languages;
// nothing when it names no class, or no number there.
std::optional<double> MetsNamedIn(const QString& sentence)
{
    for (const int language : kLanguages) {
        const QString consumption = QStringLiteral(". ") + TTranslate::Text(110, language) + QStringLiteral(": ");
        for (int c = 1; c <= static_cast<int>(ChoiceButtons(ChoiceGroup::Capacity).size()); ++c) {
            const QString head = FragmentIn(ChoiceGroup::Capacity, c, language) + consumption;
            if (!sentence.startsWith(head))
                continue;
            const qsizetype end = sentence.indexOf(QStringLiteral(" METs"), head.size());
            if (end < 0)
                return std::nullopt;
            return ParseFloat(sentence.mid(head.size(), end - head.size()));
        }
    }
    return std::nullopt;
}

// A choice kept in the findings file: a number of the group, or 0 where `none` allows it;
// nothing for a missing key or any other value.
std::optional<int> KeptChoice(const CProfileFile& file, const char* key, int count, bool none)
{
    const std::optional<QString> text = file.Find(kFindingsSection, key);
    const std::optional<int> choice = text ? ParseInteger(*text) : std::nullopt;
    if (!choice || *choice > count || *choice < (none ? 0 : 1))
        return std::nullopt;
    return choice;
}

}  // namespace

const char* SpinName(Spin spin)
{
    return kSpinNames[static_cast<int>(spin)];
}

std::span<const char* const> ChoiceButtons(ChoiceGroup group)
{
    switch (group) {
    case ChoiceGroup::Capacity:
        return kCapacityButtons;
    case ChoiceGroup::STDirection:
        return kDirectionButtons;
    case ChoiceGroup::STConcavity:
        return kConcavityButtons;
    case ChoiceGroup::TPolarity:
        return kPolarityButtons;
    case ChoiceGroup::TForm:
        return kFormButtons;
    case ChoiceGroup::TAmplitude:
        return kAmplitudeButtons;
    }
    return {};
}

std::array<int, kChoiceGroupCount> ChoicesNamedIn(const StoredSentences& sentences)
{
    std::array<int, kChoiceGroupCount> named{};
    if (const std::optional<QString>& capacity = sentences[kCapacitySentence])
        named[static_cast<int>(ChoiceGroup::Capacity)] = ClassNamedIn(*capacity);
    const auto name = [&](int sentence, std::span<const ChoiceGroup> parts) {
        if (!sentences[sentence])
            return;
        if (const std::optional<std::vector<int>> choices = ChoicesComposing(*sentences[sentence], parts)) {
            for (std::size_t p = 0; p < parts.size(); ++p)
                named[static_cast<int>(parts[p])] = (*choices)[p];
        }
    };
    name(kSTSentence, kSTParts);
    name(kTSentence, kTParts);
    return named;
}

std::span<const char* const> ThresholdLabels()
{
    return kThresholdLabels;
}

std::span<const char* const> ThresholdMetLabels()
{
    return kThresholdMetLabels;
}

SentenceComposer::SentenceComposer()
{
    for (int i = 0; i < 8; ++i) {
        texts_[QString::fromLatin1(kThresholdLabels[i])] = QString::fromLatin1(kThresholdPlaceholders[i]);
        texts_[QString::fromLatin1(kThresholdMetLabels[i])] =
            MetText(QString::fromLatin1(kThresholdPlaceholders[i]).toDouble());
    }
    for (const char* name : {"dbe_PorcAumentoPAS", "dbe_PorcAumentoPAD", "dbe_PorcFC_Alcanzada"})
        texts_[QString::fromLatin1(name)] = QString();
    for (const char* name : kOxygenEdits)
        texts_[QString::fromLatin1(name)] = QString();
}

QString SentenceComposer::Text(const QString& control) const
{
    const auto it = texts_.find(control);
    return it == texts_.end() ? QString() : it->second;
}

void SentenceComposer::SetText(const QString& control, const QString& text)
{
    // The edits are the O2 consumption and the METs: a typed one stays the report's until a
    // person types the study's again.
    if (opened_) {
        MarkWrittenIn();
        const auto study = studyTexts_.find(control);
        handReadings_[control] = study != studyTexts_.end() && text == study->second ? QString() : text;
        readingsChanged_.insert(control);
    }
    texts_[control] = text;
}

void SentenceComposer::MarkWrittenIn()
{
    // The opening fills the spin fields and preselects the capacity class through the same
    // calls as the physician; only what comes after it is a person's.
    if (opened_)
        writtenIn_ = true;
}

void SentenceComposer::Show(const QString& text) const
{
    if (sink_)
        sink_(text);
    else
        log::Warning(text.toStdString());
}

// ---------------------------------------------------------------------------------------------
// The opening

void SentenceComposer::FillFromExchange(const CProfileFile& exchange, const std::filesystem::path& file)
{
    const auto text = [&](const char* key) { return exchange.ReadString(kExchangeSection, key); };
    // A value that is no number stops the opening with the key and the file it is read from.
    const auto where = [&](const char* key) {
        QString text = QStringLiteral("\nKey \"%1\"").arg(QLatin1String(key));
        if (!file.empty())
            text += QStringLiteral(" of %1").arg(QString::fromStdString(file.string()));
        return text + QStringLiteral(".");
    };
    const auto integer = [&](const char* key) {
        const QString value = text(key);
        const std::optional<int> parsed = ParseInteger(value);
        if (!parsed)
            throw ReportError(IntegerMessage(value) + where(key));
        return *parsed;
    };
    const auto number = [&](const char* key) {
        const QString value = text(key);
        const std::optional<double> parsed = ParseFloat(value);
        if (!parsed)
            throw ReportError(FloatMessage(value) + where(key));
        return *parsed;
    };

    texts_[QStringLiteral("lb_AlturaErgo")] = text("altura");
    texts_[QStringLiteral("lb_PesoErgo")] = text("peso");
    // The body-mass index reads both back as numbers; a text that is not one stops here.
    number("peso");
    number("altura");
    imc();

    // The basal pressures of each position as the program entered them; a study without a
    // seated reading leaves it 0.
    SetSpin(Spin::DiastolicaAcostado, integer("paDiaAntesAcostado"));
    SetSpin(Spin::SistolicaAcostado, integer("paSisAntesAcostado"));
    SetSpin(Spin::DiastolicaSentado, exchange.ReadInteger(kExchangeSection, "paDiaAntesSentado", 0));
    SetSpin(Spin::SistolicaSentado, exchange.ReadInteger(kExchangeSection, "paSisAntesSentado", 0));
    SetSpin(Spin::DiastolicaParado, integer("paDiaAntesDepie"));
    SetSpin(Spin::SistolicaParado, integer("paSisAntesDepie"));

    texts_[QStringLiteral("lb_IdadeErgo")] = text("edad");
    sexCode_ = text("sexo");
    texts_[QStringLiteral("lb_SexoErgo")] = translator_.GetTranslate(sexCode_ == QLatin1String("m") ? 112 : 113);
    SetSpin(Spin::PASMaxima, integer("paSisMaxima"));
    SetSpin(Spin::PADMaxima, integer("paDiaMaxima"));
    SetSpin(Spin::FC_Alcanzada, StrToIntDef(text("fcAlcanzada"), 0));

    mets_ = number("VO2ConsMax");
    oxygen_ = mets_ * 3.5;
    texts_[QStringLiteral("e_ConsumoMiocardioO2METs")] = FloatToStr(mets_);
    texts_[QStringLiteral("e_ConsumoMiocardioO2")] = FloatToStr(oxygen_);
    PorcAumentoPAS();
    PorcAumentoPAD();
}

void SentenceComposer::SetHeartRateLimits()
{
    const QString ageText = Text(QStringLiteral("lb_IdadeErgo"));
    if (ageText.isEmpty())
        return;
    const int age = StrToInt(ageText);
    const HeartRateLimits limits = HeartRateLimitsFor(age, sexCode_ == QLatin1String("m"));
    SetSpin(Spin::FC_Maxima, limits.maxima);
    SetSpin(Spin::FC_SubMaxima, limits.subMaxima);
}

void SentenceComposer::FinishOpening(const CProfileFile* savedFindings)
{
    // What a person set in the spin fields, the position and the O2 edits stays the report's;
    // every other reading is the study's as the program gives it now.
    studySpins_ = spins_;
    for (const char* edit : kOxygenEdits)
        studyTexts_[QString::fromLatin1(edit)] = Text(QString::fromLatin1(edit));
    savedFindings_ = savedFindings != nullptr;
    if (savedFindings_) {
        savedFile_ = *savedFindings;
        sentencesRead_ = ReadSentences(*savedFindings);
        ReadHandEntries(*savedFindings);
    }
    ApplyTypedReadings();

    // The physical capacity. A choice a person made stays chosen: the class the classification
    // preselects only stands where no person chose one.
    CapacidadFisicaAHA();
    if (savedFindings_)
        TakeChoicesOfLaterEditors();
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        if (handChoices_[g])
            Highlight(static_cast<ChoiceGroup>(g), handChoices_[g]);
    }
    opened_ = true;
}

void SentenceComposer::ReadHandEntries(const CProfileFile& findings)
{
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        const bool capacity = g == static_cast<int>(ChoiceGroup::Capacity);
        const int count = static_cast<int>(ChoiceButtons(static_cast<ChoiceGroup>(g)).size());
        if (const std::optional<int> kept = KeptChoice(findings, ChoiceKeys()[g], count, capacity)) {
            handChoices_[g] = *kept;
            choiceKept_[g] = true;
        }
    }
    writtenClass_ = KeptChoice(findings, kWrittenClassKey,
                               static_cast<int>(ChoiceButtons(ChoiceGroup::Capacity).size()), true);
    handPosition_ = KeptChoice(findings, kPositionKey, 3, false).value_or(0);
    const auto keep = [&](const QString& control) {
        if (const std::optional<QString> text = findings.Find(kFindingsSection, ReadingKey(control.toStdString())))
            handReadings_[control] = *text;
    };
    for (int i = 0; i < kSpinCount; ++i)
        keep(QString::fromLatin1(kSpinNames[i]));
    for (const auto& [control, text] : studyTexts_)
        keep(control);
}

void SentenceComposer::TakeChoicesOfLaterEditors()
{
    // A saved sentence that names other choices than the keys beside it was written since by an
    // editor that does not keep them (an earlier build's): what it names was chosen last, and the
    // keys follow at the next write. Findings saved before the keys were kept name their choices
    // the same way. An empty sentence names nothing.
    const std::array<int, kChoiceGroupCount> named = ChoicesNamedIn(sentencesRead_);
    const auto printed = [&](int sentence) {
        return sentencesRead_[sentence] && !sentencesRead_[sentence]->trimmed().isEmpty();
    };
    const int capacity = static_cast<int>(ChoiceGroup::Capacity);
    if (const int n = named[capacity]; n && printed(kCapacitySentence) && n != handChoices_[capacity]) {
        // Where no person chose the class, the class this editor wrote into the sentence is the
        // preselection's, which follows the study (its consumption, age and sex); another class
        // was written since by another editor. A key an editor wrote without that class says by
        // itself that nobody chose. Only findings saved before the keys were kept tell the
        // preselection's own by the consumption the sentence names and the study's now.
        bool chosen = handChoices_[capacity] != 0;
        if (!chosen && writtenClass_) {
            chosen = n != *writtenClass_;
        } else if (!chosen && !choiceKept_[capacity]) {
            const std::optional<double> mets = MetsNamedIn(*sentencesRead_[kCapacitySentence]);
            chosen = n != PreselectedClass(oxygen_) && (!mets || n != PreselectedClass(*mets * 3.5));
        }
        if (chosen)
            handChoices_[capacity] = n;
    }
    const auto take = [&](int sentence, std::span<const ChoiceGroup> parts) {
        if (!printed(sentence))
            return;
        const bool differs = std::any_of(parts.begin(), parts.end(), [&](ChoiceGroup part) {
            return named[static_cast<int>(part)] != handChoices_[static_cast<int>(part)];
        });
        if (differs && ChoicesComposing(*sentencesRead_[sentence], parts)) {
            for (const ChoiceGroup part : parts)
                handChoices_[static_cast<int>(part)] = named[static_cast<int>(part)];
        }
    };
    take(kSTSentence, kSTParts);
    take(kTSentence, kTParts);
}

void SentenceComposer::ApplyTypedReadings()
{
    for (int i = 0; i < kSpinCount; ++i) {
        const auto typed = handReadings_.find(QString::fromLatin1(kSpinNames[i]));
        if (typed == handReadings_.end())
            continue;
        if (const std::optional<int> value = ParseInteger(typed->second))
            SetSpin(static_cast<Spin>(i), *value);
    }
    for (const auto& [control, study] : studyTexts_) {
        const auto typed = handReadings_.find(control);
        if (typed != handReadings_.end() && !typed->second.isEmpty())
            texts_[control] = typed->second;
    }
    if (handPosition_)
        SelectPosition(handPosition_);
}

// ---------------------------------------------------------------------------------------------
// Indices

void SentenceComposer::imc()
{
    const double weight = StrToFloat(Text(QStringLiteral("lb_PesoErgo")));
    const double height = StrToFloat(Text(QStringLiteral("lb_AlturaErgo")));
    if (const auto text = ImcText(weight, height))
        texts_[QStringLiteral("lb_IMCErgo")] = *text;
    else
        Show(QStringLiteral("Erro no calculo do IMC!"));
}

void SentenceComposer::PorcAumento(bool systolic)
{
    int base = 0;
    switch (positionRow_) {
    case 1:
        base = SpinValue(systolic ? Spin::SistolicaAcostado : Spin::DiastolicaAcostado);
        break;
    case 2:
        base = SpinValue(systolic ? Spin::SistolicaSentado : Spin::DiastolicaSentado);
        break;
    case 3:
        base = SpinValue(systolic ? Spin::SistolicaParado : Spin::DiastolicaParado);
        break;
    default:
        break;
    }
    (systolic ? systolicBase_ : diastolicBase_) = FloatToStr(base);
    const int maximum = SpinValue(systolic ? Spin::PASMaxima : Spin::PADMaxima);
    texts_[systolic ? QStringLiteral("dbe_PorcAumentoPAS") : QStringLiteral("dbe_PorcAumentoPAD")] =
        PercentRise(base, maximum);
}

void SentenceComposer::se_FC_AlcanzadaChange()
{
    texts_[QStringLiteral("dbe_PorcFC_Alcanzada")] =
        HeartRatePercent(SpinValue(Spin::FC_Alcanzada), SpinValue(Spin::FC_Maxima));
}

void SentenceComposer::CapacidadFisicaAHA()
{
    const double age = StrToFloat(Text(QStringLiteral("lb_IdadeErgo")));
    if (const auto thresholds = CapacityThresholds(sexCode_ == QLatin1String("m"), age)) {
        for (int i = 0; i < 8; ++i) {
            texts_[QString::fromLatin1(kThresholdLabels[i])] = QString::number((*thresholds)[i]);
            texts_[QString::fromLatin1(kThresholdMetLabels[i])] = MetText((*thresholds)[i]);
        }
    }
    if (const int chosen = PreselectedClass(oxygen_))
        Highlight(ChoiceGroup::Capacity, chosen);
}

int SentenceComposer::PreselectedClass(double consumption) const
{
    std::array<double, 8> bounds{};
    for (int i = 0; i < 8; ++i)
        bounds[i] = StrToFloat(Text(QString::fromLatin1(kThresholdLabels[i])));
    return CapacityClass(consumption, bounds);
}

void SentenceComposer::SetSpin(Spin spin, int value)
{
    if (opened_) {
        // A reading a person set stays the report's until a person sets the study's again.
        MarkWrittenIn();
        const QString control = QString::fromLatin1(SpinName(spin));
        handReadings_[control] = value == studySpins_[static_cast<int>(spin)] ? QString() : QString::number(value);
        readingsChanged_.insert(control);
    }
    spins_[static_cast<int>(spin)] = value;
    switch (spin) {
    case Spin::SistolicaAcostado:
    case Spin::SistolicaSentado:
    case Spin::SistolicaParado:
    case Spin::PASMaxima:
        PorcAumentoPAS();
        break;
    case Spin::DiastolicaAcostado:
    case Spin::DiastolicaSentado:
    case Spin::DiastolicaParado:
    case Spin::PADMaxima:
        PorcAumentoPAD();
        break;
    case Spin::FC_Maxima:
    case Spin::FC_Alcanzada:
        se_FC_AlcanzadaChange();
        break;
    case Spin::FC_SubMaxima:
        break;
    }
}

void SentenceComposer::SetFlag(PrintFlag flag, bool on)
{
    flags_[flag] = on;
    if (!on)
        flagsTurnedOff_[flag] = true;
}

void SentenceComposer::SelectPosition(int row)
{
    if (opened_) {
        MarkWrittenIn();
        handPosition_ = row;
        positionChanged_ = true;
    }
    positionRow_ = row;
    PorcAumentoPAS();
    PorcAumentoPAD();
}

// ---------------------------------------------------------------------------------------------
// Classification buttons

void SentenceComposer::Resaltar(ChoiceGroup group, int choice)
{
    MarkWrittenIn();
    const int g = static_cast<int>(group);
    if (opened_ && choice >= 1 && choice <= static_cast<int>(ChoiceButtons(group).size())) {
        handChoices_[g] = choice;
        choiceChanged_[g] = true;
    }
    Highlight(group, choice);
}

void SentenceComposer::Highlight(ChoiceGroup group, int choice)
{
    const int index = static_cast<int>(group);
    if (choice < 1 || choice > static_cast<int>(ChoiceButtons(group).size())) {
        choices_[index] = 0;
        return;
    }
    choices_[index] = choice;
    fragmentChoices_[index] = choice;
    // The button's caption, which the opening set in the form's language.
    fragments_[index] = FragmentIn(group, choice, translator_.Language());
}

bool SentenceComposer::IsRed(const QString& button) const
{
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        const auto buttons = ChoiceButtons(static_cast<ChoiceGroup>(g));
        if (choices_[g] > 0 && button == QLatin1String(buttons[choices_[g] - 1]))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The sentences

SentenceInputs SentenceComposer::Inputs(int language) const
{
    const auto fragment = [&](ChoiceGroup group) {
        const int g = static_cast<int>(group);
        return language == translator_.Language() ? fragments_[g] : FragmentIn(group, fragmentChoices_[g], language);
    };
    SentenceInputs in;
    in.systolicBase = systolicBase_;
    in.diastolicBase = diastolicBase_;
    in.pasMaxima = QString::number(SpinValue(Spin::PASMaxima));
    in.porcAumentoPAS = Text(QStringLiteral("dbe_PorcAumentoPAS"));
    in.padMaxima = QString::number(SpinValue(Spin::PADMaxima));
    in.porcAumentoPAD = Text(QStringLiteral("dbe_PorcAumentoPAD"));
    in.fcSubMaxima = QString::number(SpinValue(Spin::FC_SubMaxima));
    in.fcMaxima = QString::number(SpinValue(Spin::FC_Maxima));
    in.fcAlcanzada = QString::number(SpinValue(Spin::FC_Alcanzada));
    in.porcFcAlcanzada = Text(QStringLiteral("dbe_PorcFC_Alcanzada"));
    in.capacityClass = fragment(ChoiceGroup::Capacity);
    in.mets = Text(QStringLiteral("e_ConsumoMiocardioO2METs"));
    in.imc = Text(QStringLiteral("lb_IMCErgo"));
    in.stDirection = fragment(ChoiceGroup::STDirection);
    in.stConcavity = fragment(ChoiceGroup::STConcavity);
    in.tForm = fragment(ChoiceGroup::TForm);
    in.tAmplitude = fragment(ChoiceGroup::TAmplitude);
    in.tPolarity = fragment(ChoiceGroup::TPolarity);
    return in;
}

std::array<Sentence, kSentenceCount> SentenceComposer::Sentences() const
{
    return ComposeSentences(translator_, Inputs(translator_.Language()), flags_);
}

ClosingSentences SentenceComposer::SentencesAtClose() const
{
    PrintFlagSet every{};
    every.fill(true);
    // Each sentence as the form composes it now in every language, as a reader gets it back.
    std::array<std::array<QString, kLanguageCount>, kSentenceCount> composed;
    for (int l = 0; l < kLanguageCount; ++l) {
        const std::array<Sentence, kSentenceCount> in =
            ComposeSentences(TTranslate(kLanguages[l]), Inputs(kLanguages[l]), every);
        for (int s = 0; s < kSentenceCount; ++s)
            composed[s][l] = savedFile_.ReadBack(in[s].text);
    }
    ClosingSentences sentences;
    std::array<bool, kSentenceCount> composes{};
    bool change = false;
    unsigned commonLanguages = (1u << kLanguageCount) - 1;
    for (int s = 0; s < kSentenceCount; ++s) {
        const PrintFlag flag = SentenceFlag(s);
        const std::optional<QString>& saved = sentencesRead_[s];
        if (!flags_[flag] && (flagsRead_[flag] || flagsTurnedOff_[flag])) {
            sentences[s] = QString();  // a person turned its flag off here
            continue;
        }
        composes[s] = flags_[flag] || (saved && !saved->isEmpty());
        if (!composes[s])
            continue;
        unsigned languages = 0;
        for (int l = 0; l < kLanguageCount; ++l) {
            if (saved && composed[s][l] == *saved)
                languages |= 1u << l;
        }
        if (!languages)
            change = true;
        else if (!saved->isEmpty())
            commonLanguages &= languages;
    }
    // Sentences that read as the form's in different languages are one report in two languages.
    if (!change && !commonLanguages)
        change = true;
    if (change) {
        const std::array<Sentence, kSentenceCount> now = ComposeSentences(translator_, Inputs(translator_.Language()), every);
        for (int s = 0; s < kSentenceCount; ++s) {
            if (composes[s])
                sentences[s] = now[s].text;
        }
    }
    return sentences;
}

bool SentenceComposer::HasReadings(int sentence) const
{
    const auto spin = [&](Spin s) { return SpinValue(s) != 0; };
    switch (sentence) {
    case 0:
        return systolicBase_.toDouble() != 0 || diastolicBase_.toDouble() != 0;
    case 1:
        return spin(Spin::PASMaxima);
    case 2:
        return spin(Spin::PADMaxima);
    case 3:
    case 4:
        return spin(Spin::FC_Alcanzada);
    case kCapacitySentence: {
        const std::optional<double> mets = ParseFloat(Text(QStringLiteral("e_ConsumoMiocardioO2METs")));
        return mets && *mets > 0;
    }
    default:
        return true;
    }
}

QString SentenceComposer::PrintedSentence(int sentence) const
{
    PrintFlagSet every{};
    every.fill(true);
    const SentenceInputs in = Inputs(translator_.Language());
    if (HasReadings(sentence))
        return ComposeSentences(translator_, in, every)[sentence].text;
    // A class a person chose says something of the study without its consumption.
    if (sentence == kCapacitySentence && ClassChosen())
        return CapacitySentenceWithoutConsumption(translator_, in);
    return QString();
}

void SentenceComposer::WriteHandEntries(CProfileFile& file, bool onlyThisOpening) const
{
    const QString capacity = ReadSentences(file)[kCapacitySentence].value_or(QString());
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        // The capacity key also says that no person chose the class, wherever its sentence
        // names one that the preselection gave.
        const bool capacityGroup = g == static_cast<int>(ChoiceGroup::Capacity);
        const bool said = handChoices_[g] != 0 || (capacityGroup && (choiceKept_[g] || !capacity.isEmpty()));
        if (onlyThisOpening ? choiceChanged_[g] : said)
            file.WriteString(kFindingsSection, ChoiceKeys()[g], QString::number(handChoices_[g]));
        // Beside the capacity key, the class this editor wrote into the sentence (0 for none): a
        // key without it was written by an editor that kept the key only.
        if (capacityGroup && !onlyThisOpening && (said || writtenClass_))
            file.WriteString(kFindingsSection, kWrittenClassKey, QString::number(ClassNamedIn(capacity)));
    }
    if (onlyThisOpening ? positionChanged_ : handPosition_ != 0)
        file.WriteString(kFindingsSection, kPositionKey, QString::number(handPosition_));
    for (const auto& [control, text] : handReadings_) {
        // A reading that is the study's again needs a key only to say so over a typed one.
        const std::string key = ReadingKey(control.toStdString());
        const bool said = !text.isEmpty() || file.Find(kFindingsSection, key);
        if (said && (!onlyThisOpening || readingsChanged_.count(control)))
            file.WriteString(kFindingsSection, key, text);
    }
}

// ---------------------------------------------------------------------------------------------
// The print

std::optional<StoredSentences> SentencesToPrint(const CProfileFile& exchange, const CProfileFile& findings,
                                                QString* error)
{
    if (!FindingsSaved(findings))
        return std::nullopt;
    // The editor's opening over these files, without its form; the print flags play no part.
    SentenceComposer form;
    form.SetTranslator(TTranslate::FromExchange(exchange));
    try {
        form.FillFromExchange(exchange, {});
        form.SetHeartRateLimits();
        form.FinishOpening(&findings);
    } catch (const ReportError& e) {
        if (error)
            *error = e.Text();
        return std::nullopt;
    }
    // The sentences the stored findings print, and only those: a sentence stored empty waits for
    // an editor's close to write it.
    const StoredSentences saved = ReadSentences(findings);
    StoredSentences printed;
    for (int s = 0; s < kSentenceCount; ++s) {
        const bool stored = saved[s] && !saved[s]->isEmpty();
        printed[s] = stored ? findings.ReadBack(form.PrintedSentence(s)) : QString();
    }
    return printed;
}

}  // namespace zave::report
