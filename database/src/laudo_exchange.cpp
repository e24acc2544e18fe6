// The exchange file and the heart-rate file of the report editor.

#include "zave/database/laudo_exchange.h"

#include "zave/database/database_settings.h"

#include <zave/codepage.h>
#include <zave/core/helpers.h>
#include <zave/log.h>
#include <zave/paths.h>
#include <zave/registry.h>

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeartRateFile = "c:/laudo/comunicaMeasurements.txt";
constexpr const char* kDefaultExchangeFile = "c:\\laudo\\comunica.dat";

// The lines of a text file in Windows-1252. A text value never carries a line end of its own:
// it would start a key the editor reads as the study's.
class Lines {
public:
    void Add(const std::string& line) { m_bytes += zave::Utf8ToCp1252(line) + "\r\n"; }
    void Key(const char* key, const QString& value)
    {
        QString text = value;
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        Add(std::string(key) + "=" + text.toStdString());
    }
    void Key(const char* key, long long value) { Add(std::string(key) + "=" + std::to_string(value)); }
    // A text of several lines as the editor reads its memos: the count, then one key a line
    // ("Medicamentos0", ...); nothing for an empty text.
    void Memo(const char* countKey, const char* linePrefix, const QString& text)
    {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QStringList rows = lines.split(u'\n');
        while (!rows.isEmpty() && rows.back().trimmed().isEmpty())
            rows.removeLast();
        if (rows.isEmpty())
            return;
        Key(countKey, static_cast<long long>(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            Key((std::string(linePrefix) + std::to_string(i)).c_str(), rows[i]);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Whole days from the birth date to the date D, divided by 365.
int AgeInYears(const QDateTime& birth, const QDateTime& when)
{
    qint64 days = birth.date().daysTo(when.date());
    // A day counts only once its time of day has come round.
    if (days > 0 && when.time() < birth.time())
        --days;
    else if (days < 0 && when.time() > birth.time())
        ++days;
    return static_cast<int>(days / 365);
}

// The weight written "%.1f" and read back as a whole number: the whole kilograms, rounded to a
// tenth first.
long long WholeKilograms(float weight)
{
    const std::string text = FormatCLocale("%.1f", static_cast<double>(weight));
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::int16_t ToShort(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    return static_cast<std::int16_t>(std::clamp(whole, double(std::numeric_limits<std::int16_t>::min()),
                                                 double(std::numeric_limits<std::int16_t>::max())));
}

std::string HeartRateBytes(ILaudoStudySource& study)
{
    Lines lines;
    // The beat list's count as the analyser keeps it, a 16-bit number.
    const auto beats = static_cast<std::int16_t>(study.GetBeatCount());
    if (beats > 0 && study.GetLastRWaveFrame() > CLaudoExchange::kFirstTrendFrame) {
        const TLaudoHeartRate trend = study.ComputeHeartRate();
        // The last second is left out, as it may be cut short; the count never names more
        // values than the series has.
        const long long values = std::min<long long>(trend.seconds - 1, static_cast<long long>(trend.smoothedRate.size()));
        if (values > 0) {
            lines.Add(std::to_string(values));
            for (long long i = 0; i < values; ++i)
                lines.Add(std::to_string(ToShort(trend.smoothedRate[static_cast<std::size_t>(i)])));
            return lines.Bytes();
        }
    }
    lines.Add("-1");
    return lines.Bytes();
}

}  // namespace

LaudoExchangePaths LaudoExchangePaths::FromSettings()
{
    CRegKey key;
    std::string exchange = kDefaultExchangeFile;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) == ERROR_SUCCESS) {
        std::string value;
        if (key.QueryStringValue("LaudoComunicationFile", value) == ERROR_SUCCESS)
            exchange = value;
    }
    return {MapSettingPath(exchange), zave::paths::MapWindowsPath(kHeartRateFile)};
}

LaudoExchangeBytes CLaudoExchange::Form(ILaudoStudySource& study, const QDateTime& now)
{
    std::string exchange = FormExchange(study, now);
    return {std::move(exchange), HeartRateBytes(study)};
}

std::string CLaudoExchange::FormExchange(ILaudoStudySource& study, const QDateTime& now)
{
    TLaudoPatient patient;
    if (!study.GetPatientData(patient))
        patient = TLaudoPatient{};
    QDateTime date = study.GetStudyDate();
    if (!date.isValid())
        date = now;
    // A patient without a birth date counts from the zero date of the database, 30 December 1899.
    const QDateTime birth = patient.birthDate.isValid() ? patient.birthDate : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    const std::vector<TErgoEvent> events = study.GetErgoEvents();

    Lines lines;
    lines.Add("[Laudo]");
    lines.Add("load=si");
    lines.Add("Language = " + std::to_string(study.GetLanguage()));
    lines.Key("id", study.GetReportId());
    lines.Key("nombrePaciente", study.GetPatientName());
    lines.Key("PatID", patient.dni);
    lines.Key("edad", AgeInYears(birth, date));
    const QString height = study.GetHeightString();
    lines.Key("altura", height.isEmpty() ? QStringLiteral("0") : height);
    lines.Key("peso", WholeKilograms(study.GetWeight()));
    lines.Add(std::string("sexo=") + (patient.sex.startsWith(u'M', Qt::CaseInsensitive) ? "m" : "f"));
    lines.Add("imc=30");
    lines.Key("referente", study.GetReferringPhysician());
    lines.Add(FormatCLocale("VO2ConsMax= %.1f", study.ComputeMaxMets()));
    const QString attendant = study.GetOperatorName(study.GetAttendantId());
    study.SetAttendantName(attendant);
    lines.Key("medico", attendant);
    lines.Key("fechaDia", date.date().day());
    lines.Key("fechaMes", date.date().month());
    lines.Key("fechaAno", date.date().year());
    // Events are in time order; should they not be, the duration is none rather than a
    // wrapped-round number.
    long long duration = 0;
    if (events.size() >= 2)
        duration = std::max(0LL, static_cast<long long>(events.back().time) - events.front().time) / 60000;
    lines.Key("duracion", duration);
    lines.Key("protocolo", study.GetErgoProtocolName());
    lines.Key("detencionEtapa", events.empty() ? QString() : QString::fromStdString(events.front().name));
    lines.Key("detencionMinuto", events.empty() ? QString() : QString::number(events.back().time / 60000));
    lines.Key("detencionSegundos", events.empty() ? QString() : QString::number(events.back().time / 1000));
    // The basal pressures of each position: those on its basal row's line (0 for a position
    // not taken).
    const std::array<std::pair<int, int>, 3> basal = zave::exercise::BasalReadings(events);
    lines.Key("paSisAntesAcostado", basal[0].first);
    lines.Key("paDiaAntesAcostado", basal[0].second);
    lines.Key("paSisAntesSentado", basal[1].first);
    lines.Key("paDiaAntesSentado", basal[1].second);
    lines.Key("paSisAntesDepie", basal[2].first);
    lines.Key("paDiaAntesDepie", basal[2].second);
    int systolic = 0;
    int diastolic = 0;
    int rate = 0;
    for (const TErgoEvent& event : events) {
        systolic = std::max(systolic, event.systolic);
        diastolic = std::max(diastolic, event.diastolic);
        rate = std::max(rate, event.heartRate);
    }
    lines.Key("paSisMaxima", systolic);
    lines.Key("paDiaMaxima", diastolic);
    lines.Add("segmentoSTJ=0");
    lines.Add("segmentoSTY=0");
    lines.Key("fcAlcanzada", rate);
    lines.Key("fcReposo", events.empty() ? 0 : events.front().heartRate);
    lines.Add("disRecorrida=0");
    // The pressure of each stage's line, in order: the reading of the row that closed it (a
    // comment holds none, the first row opens the first line).
    std::vector<const TErgoEvent*> readings;
    for (std::size_t k = 0; k < events.size(); ++k)
        if (events[k].stage >= 0)
            if (const auto closing = zave::exercise::ClosingRowOf(events, k))
                readings.push_back(&events[*closing]);
    lines.Key("PAPoints", static_cast<long long>(readings.size()));
    for (std::size_t i = 0; i < readings.size(); ++i) {
        lines.Add("PASist" + std::to_string(i) + "=" + std::to_string(readings[i]->systolic));
        lines.Add("PADias" + std::to_string(i) + "=" + std::to_string(readings[i]->diastolic));
    }
    // What was typed in New Study goes into the editor's medication and additional-information
    // memos while the study has no findings of its own.
    lines.Memo("n_Medicamentos", "Medicamentos", study.GetMedication());
    lines.Memo("n_Comentarios", "Comentarios", study.GetAditionalInfo());
    return lines.Bytes();
}

bool CLaudoExchange::Write(ILaudoStudySource& study, BYTE /*storedOrStarted*/, const LaudoExchangePaths& paths,
                           QString* error, const QDateTime& now)
{
    auto failed = [&](const QString& text) {
        zave::log::Warning("the report editor's exchange files: " + text.toStdString());
        if (error)
            *error = text;
        return false;
    };
    // The last study's files go first, so the editor never shows its data for this one.
    std::error_code ec;
    fs::remove(paths.exchange, ec);
    try {
        zave::paths::WriteFileAtomically(paths.heartRate, {});
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    const LaudoExchangeBytes bytes = Form(study, now);
    try {
        zave::paths::WriteFileAtomically(paths.exchange, bytes.exchange);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    try {
        zave::paths::WriteFileAtomically(paths.heartRate, bytes.heartRate);
    } catch (const std::exception& e) {
        fs::remove(paths.exchange, ec);
        return failed(QString::fromUtf8(e.what()));
    }
    return true;
}
