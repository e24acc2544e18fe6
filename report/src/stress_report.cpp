#include "zave/lodamir/stress_report.h"

#include "zave/lodamir/heart_rate_trend.h"
#include "zave/lodamir/number_text.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <algorithm>

namespace zave::report {

namespace {

constexpr const char* kExchangeFileSection = "laudo";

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
    const auto set = [this](const QString& control, const QString& text) { values_.SetControlText(control, text); };
    for (const CaptionControl& control : TranslatedCaptions())
        set(QString::fromLatin1(control.name), TTranslate::Text(control.text, TTranslate::kPortuguese));
    set(QStringLiteral("rb_Acostado"), QStringLiteral("Acostado"));
    set(QStringLiteral("rb_Deitado"), QStringLiteral("Sentado"));
    set(QStringLiteral("rb_EmPe"), QStringLiteral("Em pé"));
    const std::pair<const char*, const char*> header[] = {
        {"lb_PatIDErgo", "ID"},         {"lb_NomePacienteErgo", "Nombre"}, {"lb_IdadeErgo", "Edad"},
        {"lb_SolicitanteErgo", "Solicitante"}, {"lb_AlturaErgo", "Altura"}, {"lb_PesoErgo", "Peso"},
        {"lb_ProtocoloErgo", "Protocolo"}, {"lb_IMCErgo", "IMC"},       {"lb_SexoErgo", "Sexo:"},
    };
    for (const auto& [name, text] : header)
        set(QString::fromLatin1(name), QString::fromUtf8(text));
    for (const char* name : {"DBEdit36", "dbMemoReal"})
        set(QString::fromLatin1(name), QString());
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
    return exchange_->ReadString(kExchangeFileSection, key);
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
    if (!exchange_->HasSection(kExchangeFileSection))
        throw ReportError(
            QStringLiteral("The exchange file %1 is damaged: it has no [Laudo] section.").arg(FileName(paths_.exchange)));
    values_.SetTranslator(TTranslate::FromExchange(*exchange_));
    const TTranslate& translator = values_.Translator();
    for (const auto& list : phrases_)
        list->SetLanguage(translator.Language());
    const QString load = ExchangeText("load");

    // 4. First page (PageIndex) and the exam table, opened with the database.
    // 5. and 6. The exam record and the filling.
    if (load == QLatin1String("no")) {
        examMode_ = ExamMode::Insert;
        GerarCodigo();
        FillFromExchange();
        values_.SetControlText(QStringLiteral("dbMemoReal"), QStringLiteral("Teste Ergométrico Padrão"));
    } else if (load == QLatin1String("si")) {
        FindExistingExam();
        FillFromExchange();
        caption_ = translator.GetTranslate(114);
    }

    // 7. Captions in the user's language.
    for (const CaptionControl& control : TranslatedCaptions())
        values_.SetControlText(QString::fromLatin1(control.name), translator.GetTranslate(control.text));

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
    values_.SetFlagsRead(ReadPrintFlags(*config_));
    lookConfigured_ = true;

    // 11. Heart rates from the age.
    values_.SetHeartRateLimits();

    // 12. Physical capacity, and what a person chose or typed for the sentences at any opening.
    values_.FinishOpening(savedFindings_ ? findings_.get() : nullptr);

    // 13. From now on only the arrows change the spin fields.
    typingLocked_ = true;
}

void StressReport::GerarCodigo()
{
    if (const auto code = store_.NextExamCode())
        values_.SetControlText(QStringLiteral("DBEdit36"), QString::number(*code));
    else
        Show(QStringLiteral("Erro ao gerar código para cadastro, contate o suporte técnico!"));
}

void StressReport::FindExistingExam()
{
    if (const auto code = store_.FindExam(ExchangeText("id"))) {
        examMode_ = ExamMode::Edit;
        values_.SetControlText(QStringLiteral("DBEdit36"), FloatToStr(*code));
    } else if (const auto first = store_.FirstExam()) {
        examMode_ = ExamMode::Browse;
        values_.SetControlText(QStringLiteral("DBEdit36"), FloatToStr(*first));
    } else {
        examMode_ = ExamMode::Insert;
    }
}

void StressReport::FillFromExchange()
{
    studyId_ = ExchangeText("id");
    patientId_ = ExchangeText("PatId");
    values_.SetControlText(QStringLiteral("lb_PatIDErgo"), patientId_);
    values_.SetControlText(QStringLiteral("lb_NomePacienteErgo"), ExchangeText("nombrePaciente"));
    values_.SetControlText(QStringLiteral("lb_SolicitanteErgo"), ExchangeText("referente"));
    values_.SetControlText(QStringLiteral("lb_ProtocoloErgo"), ExchangeText("protocolo"));
    values_.FillFromExchange(*exchange_, paths_.exchange);
    ReadPressureChart();
    GraficarTendencias();
}

void StressReport::ReadPressureChart()
{
    readings_.clear();
    // Every reading takes two keys of the section, so the count is held to what the file can
    // hold; missing readings still count 0 below that.
    const int count = std::clamp(exchange_->ReadInteger(kExchangeFileSection, "PAPoints", 0), 0,
                                 exchange_->KeyCount(kExchangeFileSection));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        readings_.push_back({exchange_->ReadInteger(kExchangeFileSection, "PASist" + n, 0),
                             exchange_->ReadInteger(kExchangeFileSection, "PADias" + n, 0)});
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

bool StressReport::SaveOnClose(QString* error)
{
    try {
        if (WillSaveFindings()) {
            if (savedFindings_) {
                WriteChangedFindings(*findings_, memosRead_, memos_, SentencesAtClose());
            } else {
                WriteFindings(*findings_, memos_, Sentences());
            }
            if (values_.WrittenIn())
                WriteWrittenMark(*findings_);
            // What a person did in this opening is kept; what the findings held before is
            // written beside them only when they change anyway, so that a close over findings
            // saved before it was kept leaves their bytes.
            values_.WriteHandEntries(*findings_, true);
            if (findings_->Changed()) {
                values_.WriteHandEntries(*findings_, false);
                findings_->UpdateFile();
            }
        }
        if (config_ && openedCompletely_) {
            WritePrintFlags(*config_, values_.Flags());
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
