#include "zave/lodamir/stress_report.h"

#include "zave/lodamir/clinical_indices.h"
#include "zave/lodamir/heart_rate_trend.h"
#include "zave/lodamir/number_text.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <algorithm>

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

const QString kNineBlanks = QStringLiteral("         ");

// The direction, form and amplitude fragments carry nine blanks after the caption.
bool TakesNineBlanks(ChoiceGroup group)
{
    return group == ChoiceGroup::STDirection || group == ChoiceGroup::TForm || group == ChoiceGroup::TAmplitude;
}

// The fragment a choice of the group gives in a language, as Highlight makes it from the
// button's caption; empty for no choice (0).
QString FragmentIn(ChoiceGroup group, int choice, int language)
{
    if (choice < 1)
        return QString();
    const std::string_view button = ChoiceButtons(group)[choice - 1];
    for (const CaptionControl& control : TranslatedCaptions()) {
        if (control.name == button)
            return TTranslate::Text(control.text, language) + (TakesNineBlanks(group) ? kNineBlanks : QString());
    }
    return QString();
}

constexpr int kLanguages[] = {TTranslate::kEnglish, TTranslate::kSpanish, TTranslate::kPortuguese};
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

// A value as a reader of the findings file gets it back once the editor has written it.
QString AsReadBack(const QString& value)
{
    CProfileFile scratch{std::filesystem::path()};
    scratch.WriteString(kFindingsSection, "Value", value);
    return scratch.ReadString(kFindingsSection, "Value");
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

QString FileName(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

// A study id names a file in the findings folder and must stay inside it.
bool IsPlainFileName(const QString& id)
{
    for (const QChar c : id) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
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
    // The capacity sentence goes on with the readings after its class.
    const auto capacityClass = [](const QString& sentence) {
        for (const int language : kLanguages) {
            for (int c = 1; c <= static_cast<int>(ChoiceButtons(ChoiceGroup::Capacity).size()); ++c) {
                if (sentence.startsWith(FragmentIn(ChoiceGroup::Capacity, c, language) + QStringLiteral(". ")))
                    return c;
            }
        }
        return 0;
    };
    if (const std::optional<QString>& capacity = sentences[kCapacitySentence])
        named[static_cast<int>(ChoiceGroup::Capacity)] = capacityClass(*capacity);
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

ReportPaths ReportPaths::Default()
{
    return {
        paths::MapWindowsPath("c:\\laudo"),
        paths::MapWindowsPath("c:\\laudo\\comunica.dat"),
        paths::MapWindowsPath("c:\\laudo\\comunicaMeasurements.txt"),
        paths::MapWindowsPath("c:\\laudo\\DB"),
        paths::MapWindowsPath("c:\\laudo\\Config\\Config.txt"),
        ExamStore::DefaultFile(),
    };
}

StressReport::StressReport(ReportPaths paths) : paths_(std::move(paths))
{
    SetDesignedTexts();
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        const PhraseGroup& group = PhraseGroups()[g];
        // The phrase files lie in the report folder under their own names.
        const std::string_view windowsPath = group.file;
        const auto name = windowsPath.substr(windowsPath.rfind('\\') + 1);
        phrases_[g] = std::make_unique<PhraseList>(paths_.reportFolder / name, group.sorted, InitialPhrases(g));
    }
}

StressReport::~StressReport() = default;

void StressReport::SetDesignedTexts()
{
    caption_ = QStringLiteral("                Editor de Reporte");
    // The form is designed with Portuguese captions, except where its designer used Spanish.
    for (const CaptionControl& control : TranslatedCaptions())
        texts_[QString::fromLatin1(control.name)] = TTranslate::Text(control.text, TTranslate::kPortuguese);
    texts_[QStringLiteral("rb_Acostado")] = QStringLiteral("Acostado");
    texts_[QStringLiteral("rb_Deitado")] = QStringLiteral("Sentado");
    texts_[QStringLiteral("rb_EmPe")] = QStringLiteral("Em pé");
    const std::pair<const char*, const char*> header[] = {
        {"lb_PatIDErgo", "ID"},         {"lb_NomePacienteErgo", "Nombre"}, {"lb_IdadeErgo", "Edad"},
        {"lb_SolicitanteErgo", "Solicitante"}, {"lb_AlturaErgo", "Altura"}, {"lb_PesoErgo", "Peso"},
        {"lb_ProtocoloErgo", "Protocolo"}, {"lb_IMCErgo", "IMC"},       {"lb_SexoErgo", "Sexo:"},
    };
    for (const auto& [name, text] : header)
        texts_[QString::fromLatin1(name)] = QString::fromUtf8(text);
    for (int i = 0; i < 8; ++i) {
        texts_[QString::fromLatin1(kThresholdLabels[i])] = QString::fromLatin1(kThresholdPlaceholders[i]);
        texts_[QString::fromLatin1(kThresholdMetLabels[i])] = MetText(QString::fromLatin1(kThresholdPlaceholders[i]).toDouble());
    }
    for (const char* name : {"dbe_PorcAumentoPAS", "dbe_PorcAumentoPAD", "dbe_PorcFC_Alcanzada", "e_ConsumoMiocardioO2",
                             "e_ConsumoMiocardioO2METs", "DBEdit36", "dbMemoReal"})
        texts_[QString::fromLatin1(name)] = QString();
}

QString StressReport::Text(const QString& control) const
{
    const auto it = texts_.find(control);
    return it == texts_.end() ? QString() : it->second;
}

void StressReport::SetText(const QString& control, const QString& text)
{
    // The edits are the O2 consumption and the METs: a typed one stays the report's until a
    // person types the study's again.
    if (openedCompletely_) {
        MarkWrittenIn();
        const auto study = studyTexts_.find(control);
        handReadings_[control] = study != studyTexts_.end() && text == study->second ? QString() : text;
        readingsChanged_.insert(control);
    }
    texts_[control] = text;
}

void StressReport::MarkWrittenIn()
{
    // The opening fills the spin fields and preselects the capacity class through the same
    // calls as the physician; only what comes after it is a person's.
    if (openedCompletely_)
        writtenIn_ = true;
}

void StressReport::Show(const QString& text) const
{
    if (sink_)
        sink_(text);
    else
        log::Warning(text.toStdString());
}

std::filesystem::path StressReport::FindingsFile() const
{
    return paths_.findingsFolder / (studyId_ + QStringLiteral(".txt")).toStdString();
}

// ---------------------------------------------------------------------------------------------
// Opening

bool StressReport::FormShow()
{
    openedCompletely_ = false;
    try {
        OpeningSteps();
        openedCompletely_ = true;
    } catch (const ReportError& error) {
        Show(error.Text());
    } catch (const std::exception& error) {
        Show(QStringLiteral("The report editor could not open: %1").arg(QString::fromUtf8(error.what())));
    }
    return openedCompletely_;
}

QString StressReport::ExchangeText(const char* key) const
{
    return exchange_->ReadString(kExchangeSection, key);
}

int StressReport::ExchangeInteger(const char* key) const
{
    const QString text = ExchangeText(key);
    if (const auto value = ParseInteger(text))
        return *value;
    throw ReportError(IntegerMessage(text) +
                      QStringLiteral("\nKey \"%1\" of %2.").arg(QLatin1String(key), FileName(paths_.exchange)));
}

double StressReport::ExchangeFloat(const char* key) const
{
    const QString text = ExchangeText(key);
    if (const auto value = ParseFloat(text))
        return *value;
    throw ReportError(FloatMessage(text) +
                      QStringLiteral("\nKey \"%1\" of %2.").arg(QLatin1String(key), FileName(paths_.exchange)));
}

void StressReport::OpeningSteps()
{
    // 1. Every conversion of the editor uses "." whatever the locale (number_text.h).
    // 2. The database "Laudo".
    QString error;
    if (!store_.Open(paths_.database, &error))
        throw ReportError(error);

    // 3. The exchange file. A missing or damaged one is said plainly instead of showing an
    // empty form that fails later on a designed caption.
    exchange_ = std::make_unique<CProfileFile>(paths_.exchange);
    if (!exchange_->Load(&error))
        throw ReportError(error);
    if (!exchange_->Exists())
        throw ReportError(QStringLiteral("The exchange file %1 was not found.").arg(FileName(paths_.exchange)));
    if (!exchange_->HasSection(kExchangeSection))
        throw ReportError(
            QStringLiteral("The exchange file %1 is damaged: it has no [Laudo] section.").arg(FileName(paths_.exchange)));
    translator_ = TTranslate::FromExchange(*exchange_);
    for (const auto& list : phrases_)
        list->SetLanguage(translator_.Language());
    const QString load = ExchangeText("load");

    // 4. First page (PageIndex) and the exam table, opened with the database.
    // 5. and 6. The exam record and the filling.
    if (load == QLatin1String("no")) {
        examMode_ = ExamMode::Insert;
        GerarCodigo();
        FillFromExchange();
        texts_[QStringLiteral("dbMemoReal")] = QStringLiteral("Teste Ergométrico Padrão");
    } else if (load == QLatin1String("si")) {
        FindExistingExam();
        FillFromExchange();
        caption_ = translator_.GetTranslate(114);
    }

    // 7. Captions in the user's language.
    for (const CaptionControl& control : TranslatedCaptions())
        texts_[QString::fromLatin1(control.name)] = translator_.GetTranslate(control.text);

    // 8. and 9. Memos, print-flag file and findings file.
    for (QStringList& memo : memos_)
        memo.clear();
    config_ = std::make_unique<CProfileFile>(paths_.configFile);
    if (!config_->Load(&error)) {
        config_.reset();
        throw ReportError(error);
    }
    if (!IsPlainFileName(studyId_))
        throw ReportError(
            QStringLiteral("The study id \"%1\" of the exchange file cannot name a findings file.").arg(studyId_));
    findings_ = std::make_unique<CProfileFile>(FindingsFile());
    if (!findings_->Load(&error)) {
        findings_.reset();
        throw ReportError(error);
    }
    savedFindings_ = FindingsSaved(*findings_);
    if (savedFindings_) {
        try {
            ReadFindings(*findings_, memos_);
        } catch (const ReportError& e) {
            throw ReportError(e.Text() + QStringLiteral("\nFindings file %1.").arg(FileName(findings_->Path())));
        }
        memosRead_ = memos_;
        sentencesRead_ = ReadSentences(*findings_);
    } else {
        // Findings not written yet start from what the program typed for the study: the
        // medication and the additional information, in the same groups of lines.
        try {
            ReadGivenMemos(*exchange_, memos_);
        } catch (const ReportError& e) {
            throw ReportError(e.Text() + QStringLiteral("\nExchange file %1.").arg(FileName(paths_.exchange)));
        }
    }
    findingsReadOk_ = true;

    // 10. Print flags and colours.
    flags_ = ReadPrintFlags(*config_);
    flagsRead_ = flags_;
    lookConfigured_ = true;

    // 11. Heart rates from the age.
    const QString ageText = Text(QStringLiteral("lb_IdadeErgo"));
    if (!ageText.isEmpty()) {
        const int age = StrToInt(ageText);
        const HeartRateLimits limits = HeartRateLimitsFor(age, sexCode_ == QLatin1String("m"));
        SetSpin(Spin::FC_Maxima, limits.maxima);
        SetSpin(Spin::FC_SubMaxima, limits.subMaxima);
    }

    // What a person set in the spin fields, the position and the O2 edits stays the report's;
    // every other reading is the study's as the program gives it now.
    studySpins_ = spins_;
    for (const char* edit : {"e_ConsumoMiocardioO2", "e_ConsumoMiocardioO2METs"})
        studyTexts_[QString::fromLatin1(edit)] = Text(QString::fromLatin1(edit));
    if (savedFindings_)
        ReadHandEntries(sentencesRead_);
    ApplyTypedReadings();

    // 12. Physical capacity. A choice a person made stays chosen: the class the classification
    // preselects only stands where no person chose one.
    CapacidadFisicaAHA();
    if (savedFindings_ && !capacityKept_) {
        // Findings saved before the choice was kept beside them: a class other than the one
        // the preselection gives for the consumption in the same sentence was a person's.
        const int named = ChoicesNamedIn(sentencesRead_)[static_cast<int>(ChoiceGroup::Capacity)];
        const std::optional<double> mets =
            sentencesRead_[kCapacitySentence] ? MetsNamedIn(*sentencesRead_[kCapacitySentence]) : std::nullopt;
        if (named && (!mets || PreselectedClass(*mets * 3.5) != named))
            handChoices_[static_cast<int>(ChoiceGroup::Capacity)] = named;
    }
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        if (handChoices_[g])
            Highlight(static_cast<ChoiceGroup>(g), handChoices_[g]);
    }

    // 13. From now on only the arrows change the spin fields.
    typingLocked_ = true;
}

void StressReport::GerarCodigo()
{
    if (const auto code = store_.NextExamCode())
        texts_[QStringLiteral("DBEdit36")] = QString::number(*code);
    else
        Show(QStringLiteral("Erro ao gerar código para cadastro, contate o suporte técnico!"));
}

void StressReport::FindExistingExam()
{
    if (const auto code = store_.FindExam(ExchangeText("id"))) {
        examMode_ = ExamMode::Edit;
        texts_[QStringLiteral("DBEdit36")] = FloatToStr(*code);
    } else if (const auto first = store_.FirstExam()) {
        examMode_ = ExamMode::Browse;
        texts_[QStringLiteral("DBEdit36")] = FloatToStr(*first);
    } else {
        examMode_ = ExamMode::Insert;
    }
}

void StressReport::FillFromExchange()
{
    studyId_ = ExchangeText("id");
    patientId_ = ExchangeText("PatId");
    texts_[QStringLiteral("lb_PatIDErgo")] = patientId_;
    texts_[QStringLiteral("lb_NomePacienteErgo")] = ExchangeText("nombrePaciente");
    texts_[QStringLiteral("lb_AlturaErgo")] = ExchangeText("altura");
    texts_[QStringLiteral("lb_PesoErgo")] = ExchangeText("peso");
    // The body-mass index reads both back as numbers; a text that is not one stops here.
    ExchangeFloat("peso");
    ExchangeFloat("altura");
    imc();
    texts_[QStringLiteral("lb_SolicitanteErgo")] = ExchangeText("referente");
    texts_[QStringLiteral("lb_ProtocoloErgo")] = ExchangeText("protocolo");

    // The basal pressures of each position as the program entered them; a study without a
    // seated reading leaves it 0.
    SetSpin(Spin::DiastolicaAcostado, ExchangeInteger("paDiaAntesAcostado"));
    SetSpin(Spin::SistolicaAcostado, ExchangeInteger("paSisAntesAcostado"));
    SetSpin(Spin::DiastolicaSentado, exchange_->ReadInteger(kExchangeSection, "paDiaAntesSentado", 0));
    SetSpin(Spin::SistolicaSentado, exchange_->ReadInteger(kExchangeSection, "paSisAntesSentado", 0));
    SetSpin(Spin::DiastolicaParado, ExchangeInteger("paDiaAntesDepie"));
    SetSpin(Spin::SistolicaParado, ExchangeInteger("paSisAntesDepie"));

    texts_[QStringLiteral("lb_IdadeErgo")] = ExchangeText("edad");
    sexCode_ = ExchangeText("sexo");
    texts_[QStringLiteral("lb_SexoErgo")] = translator_.GetTranslate(sexCode_ == QLatin1String("m") ? 112 : 113);
    SetSpin(Spin::PASMaxima, ExchangeInteger("paSisMaxima"));
    SetSpin(Spin::PADMaxima, ExchangeInteger("paDiaMaxima"));
    SetSpin(Spin::FC_Alcanzada, StrToIntDef(ExchangeText("fcAlcanzada"), 0));

    mets_ = ExchangeFloat("VO2ConsMax");
    oxygen_ = mets_ * 3.5;
    texts_[QStringLiteral("e_ConsumoMiocardioO2METs")] = FloatToStr(mets_);
    texts_[QStringLiteral("e_ConsumoMiocardioO2")] = FloatToStr(oxygen_);
    PorcAumentoPAS();
    PorcAumentoPAD();

    ReadPressureChart();
    GraficarTendencias();
}

void StressReport::ReadPressureChart()
{
    readings_.clear();
    // Every reading takes two keys of the section, so the count is held to what the file can
    // hold; missing readings still count 0 below that.
    const int count = std::clamp(exchange_->ReadInteger(kExchangeSection, "PAPoints", 0), 0,
                                 exchange_->KeyCount(kExchangeSection));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        readings_.push_back({exchange_->ReadInteger(kExchangeSection, "PASist" + n, 0),
                             exchange_->ReadInteger(kExchangeSection, "PADias" + n, 0)});
    }
}

void StressReport::GraficarTendencias()
{
    trend_.clear();
    TComunicaMeas reader;
    try {
        reader.ReadMeasurements(paths_.trend);
    } catch (const ReportError& e) {
        throw ReportError(e.Text() + QStringLiteral("\nHeart-rate file %1.").arg(FileName(paths_.trend)));
    }
    trend_ = TrendPoints(reader);
}

void StressReport::ReadHandEntries(const StoredSentences& stored)
{
    // The ST and T choices of findings that keep none are those their sentences name.
    const std::array<int, kChoiceGroupCount> named = ChoicesNamedIn(stored);
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        const bool capacity = g == static_cast<int>(ChoiceGroup::Capacity);
        const int count = static_cast<int>(ChoiceButtons(static_cast<ChoiceGroup>(g)).size());
        if (const std::optional<int> kept = KeptChoice(*findings_, ChoiceKeys()[g], count, capacity)) {
            handChoices_[g] = *kept;
            if (capacity)
                capacityKept_ = true;
        } else if (!capacity) {
            handChoices_[g] = named[g];
        }
    }
    handPosition_ = KeptChoice(*findings_, kPositionKey, 3, false).value_or(0);
    const auto keep = [this](const QString& control) {
        if (const std::optional<QString> text = findings_->Find(kFindingsSection, ReadingKey(control.toStdString())))
            handReadings_[control] = *text;
    };
    for (int i = 0; i < kSpinCount; ++i)
        keep(QString::fromLatin1(kSpinNames[i]));
    for (const auto& [control, text] : studyTexts_)
        keep(control);
}

void StressReport::ApplyTypedReadings()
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

void StressReport::imc()
{
    const QString label = QStringLiteral("lb_IMCErgo");
    const double weight = StrToFloat(Text(QStringLiteral("lb_PesoErgo")));
    const double height = StrToFloat(Text(QStringLiteral("lb_AlturaErgo")));
    if (const auto text = ImcText(weight, height))
        texts_[label] = *text;
    else
        Show(QStringLiteral("Erro no calculo do IMC!"));
}

void StressReport::PorcAumento(bool systolic)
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

void StressReport::PorcAumentoPAS()
{
    PorcAumento(true);
}

void StressReport::PorcAumentoPAD()
{
    PorcAumento(false);
}

void StressReport::se_FC_AlcanzadaChange()
{
    texts_[QStringLiteral("dbe_PorcFC_Alcanzada")] =
        HeartRatePercent(SpinValue(Spin::FC_Alcanzada), SpinValue(Spin::FC_Maxima));
}

void StressReport::CapacidadFisicaAHA()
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

int StressReport::PreselectedClass(double consumption) const
{
    std::array<double, 8> bounds{};
    for (int i = 0; i < 8; ++i)
        bounds[i] = StrToFloat(Text(QString::fromLatin1(kThresholdLabels[i])));
    return CapacityClass(consumption, bounds);
}

void StressReport::SetSpin(Spin spin, int value)
{
    if (openedCompletely_) {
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

void StressReport::SelectPosition(int row)
{
    if (openedCompletely_) {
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

void StressReport::Resaltar(ChoiceGroup group, int choice)
{
    MarkWrittenIn();
    const int g = static_cast<int>(group);
    if (openedCompletely_ && choice >= 1 && choice <= static_cast<int>(ChoiceButtons(group).size())) {
        handChoices_[g] = choice;
        choiceChanged_[g] = true;
    }
    Highlight(group, choice);
}

void StressReport::Highlight(ChoiceGroup group, int choice)
{
    const auto buttons = ChoiceButtons(group);
    const int index = static_cast<int>(group);
    if (choice < 1 || choice > static_cast<int>(buttons.size())) {
        choices_[index] = 0;
        return;
    }
    choices_[index] = choice;
    fragmentChoices_[index] = choice;
    QString fragment = Text(QString::fromLatin1(buttons[choice - 1]));
    if (TakesNineBlanks(group))
        fragment += kNineBlanks;
    fragments_[index] = fragment;
}

bool StressReport::IsRed(const QString& button) const
{
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        const auto buttons = ChoiceButtons(static_cast<ChoiceGroup>(g));
        if (choices_[g] > 0 && button == QLatin1String(buttons[choices_[g] - 1]))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Phrase lists

void StressReport::DropDown(int group)
{
    QString error;
    if (!phrases_[group]->Load(&error))
        Show(error);
}

bool StressReport::Pick(int group, const QString& text)
{
    return AppendPhraseToMemo(memos_[PhraseGroups()[group].memoGroup], text);
}

bool StressReport::Include(int group, const QString& text)
{
    PhraseList& list = *phrases_[group];
    if (!list.ChequeoFrase(text))
        return false;
    list.Add(text);
    AppendPhraseToMemo(memos_[PhraseGroups()[group].memoGroup], text);
    QString error;
    if (!list.Save(&error))
        Show(error);
    return true;
}

bool StressReport::DeletePhrase(int group, int selected)
{
    PhraseList& list = *phrases_[group];
    if (!list.Remove(selected))
        return false;
    QString error;
    if (!list.Save(&error))
        Show(error);
    list.Clear();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Closing

SentenceInputs StressReport::Inputs(int language) const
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

std::array<Sentence, kSentenceCount> StressReport::Sentences() const
{
    return ComposeSentences(translator_, Inputs(translator_.Language()), flags_);
}

ClosingSentences StressReport::SentencesAtClose() const
{
    PrintFlagSet every{};
    every.fill(true);
    const std::array<Sentence, kSentenceCount> now = Sentences();
    // Each sentence as the form composes it now in every language, as a reader gets it back.
    std::array<std::vector<QString>, kSentenceCount> composed;
    for (const int language : kLanguages) {
        const std::array<Sentence, kSentenceCount> in = ComposeSentences(TTranslate(language), Inputs(language), every);
        for (int s = 0; s < kSentenceCount; ++s)
            composed[s].push_back(AsReadBack(in[s].text));
    }
    ClosingSentences sentences;
    for (int s = 0; s < kSentenceCount; ++s) {
        const PrintFlag flag = SentenceFlag(s);
        if (!flags_[flag]) {
            if (flagsRead_[flag])
                sentences[s] = QString();
            continue;
        }
        const std::optional<QString>& saved = sentencesRead_[s];
        if (!saved || std::find(composed[s].begin(), composed[s].end(), *saved) == composed[s].end())
            sentences[s] = now[s].text;
    }
    return sentences;
}

void StressReport::WriteHandEntries(bool onlyThisOpening)
{
    CProfileFile& file = *findings_;
    for (int g = 0; g < kChoiceGroupCount; ++g) {
        // The capacity key also says that no person chose the class, wherever its sentence
        // names one that the preselection gave.
        const bool said = handChoices_[g] != 0 ||
                          (g == static_cast<int>(ChoiceGroup::Capacity) &&
                           (capacityKept_ || !ReadSentences(file)[kCapacitySentence].value_or(QString()).isEmpty()));
        if (onlyThisOpening ? choiceChanged_[g] : said)
            file.WriteString(kFindingsSection, ChoiceKeys()[g], QString::number(handChoices_[g]));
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

bool StressReport::SaveOnClose(QString* error)
{
    try {
        if (WillSaveFindings()) {
            if (savedFindings_) {
                WriteChangedFindings(*findings_, memosRead_, memos_, SentencesAtClose());
            } else {
                WriteFindings(*findings_, memos_, Sentences());
            }
            if (writtenIn_)
                WriteWrittenMark(*findings_);
            // What a person did in this opening is kept; what the findings held before is
            // written beside them only when they change anyway, so that a close over findings
            // saved before it was kept leaves their bytes.
            WriteHandEntries(true);
            if (findings_->Changed()) {
                WriteHandEntries(false);
                findings_->UpdateFile();
            }
        }
        if (config_ && openedCompletely_) {
            WritePrintFlags(*config_, flags_);
            config_->UpdateFile();
        }
    } catch (const ReportError& e) {
        if (error)
            *error = e.Text();
        return false;
    }
    return true;
}

void StressReport::FinishClose()
{
    findings_.reset();
    config_.reset();
    exchange_.reset();
    findingsReadOk_ = false;
    store_.Close();
}

}  // namespace zave::report
