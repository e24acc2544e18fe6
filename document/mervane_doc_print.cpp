// The document's side of printing: its print formats, the stage pages it plans after a test,
// the recording, beats, patient and institution as the pages read them, and the measurement
// dialog's picture.

#include "zave/document/mervane_doc.h"

#include "document_print_study.h"

#include "zave/database/recordset.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/ui/institution_records.h"
#include "zave/database/ui/people_records.h"
#include "zave/database/ui/texts.h"
#include "zave/docview/app.h"
#include "zave/log.h"
#include "zave/print/config_names.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"

#include <climits>
#include <utility>

namespace {

// The names under which a study's exercise protocol is the ramp built for its patient: the
// name the protocol choice offers and the name of the protocol the builder makes.
bool IsRampProtocolName(const std::string& name)
{
    return name == "Protocolo Rampa" || name == CErgoProtocolRampaTread::kProtocolName;
}

constexpr UINT kFrameWords = 16;

}  // namespace

zave::print::PrintStudy& CMervaneDoc::GetPrintStudy()
{
    if (!m_PrintStudy)
        m_PrintStudy = std::make_unique<DocumentPrintStudy>(*this);
    return *m_PrintStudy;
}

void CMervaneDoc::SetNormalPrintFormat(const CPrintFormat& format)
{
    m_NormalPrintFormat = std::make_unique<CPrintFormat>(format);
    m_NormalPrintFormat->Save(zave::settings::kNormalPrintFormatKey);
}

void CMervaneDoc::SetFlashPrintFormat(const CPrintFormat& format)
{
    m_FlashPrintFormat = std::make_unique<CPrintFormat>(format);
    m_FlashPrintFormat->Save(zave::settings::kFlashPrintFormatKey);
}

// With the configuration last used; a study that never chose one plans with the working one. The
// report pages it plans on the way are counted with the findings as they are here: a print, a
// preview or the print menu meets them with the database when it reads them.
void CMervaneDoc::BuildStagePrintPages()
{
    const bool planning = std::exchange(m_PlanningOwnPages, true);
    CPrintMenuView(GetPrintStudy()).BuildStagePageLists(GetLastUsedConfigPrint().empty() ? 1 : 0);
    m_PlanningOwnPages = planning;
}

void CMervaneDoc::UpdateErgoEventsFromTables(const TStageTables& tables)
{
    std::vector<TErgoEvent>& events = GetErgoEventArray();
    for (std::size_t i = 0; i < events.size(); ++i) {
        TErgoEvent& event = events[i];
        if (i < tables.EcgRows.size()) {
            const TStageRow& row = tables.EcgRows[i];
            event.printTime = row.WindowStart;
            event.printPercentage = row.BeatStep;
            event.interpretation = row.Interpretation;
        }
        if (i < tables.BeatRows.size())
            event.measurementLead = tables.BeatRows[i].Lead;
        if (i < tables.CompareRows.size())
            event.comparisonLead = tables.CompareRows[i].Lead;
    }
}

UINT CMervaneDoc::ReadRecordedFrames(DWORD first, DWORD count, SHORT* words)
{
    zave::com::ComPtr<ISampler> sampler = GetSampler();
    UINT recorded = 0;
    if (!sampler || FAILED(sampler->GetSize(&recorded)) || first >= recorded)
        return 0;
    const UINT n = std::min<UINT>(count, recorded - first);
    if ((std::uint64_t(first) + n) * kFrameWords > std::uint64_t(INT_MAX))
        return 0;
    if (FAILED(sampler->GetRTBlock(INT(first * kFrameWords), words, n * kFrameWords)))
        return 0;
    // The paper of a recording is that of the study its save stores, whichever workstation prints.
    signal_file::KeepAsStored(words, n);
    return n;
}

std::optional<int> CMervaneDoc::GetProtocolStageCount()
{
    const std::string name = GetErgoProtocolName();
    if (IsRampProtocolName(name)) {
        const std::optional<zave::print::PrintPatient> patient = GetPrintPatient();
        if (!patient || !patient->birthDate)
            return std::nullopt;
        const QDate born = *patient->birthDate;
        try {
            const std::shared_ptr<CErgoProtocol> ramp = m_RampProtocol.CreateProtocol(
                patient->sex, std::chrono::year_month_day{std::chrono::year{born.year()},
                                                          std::chrono::month{unsigned(born.month())},
                                                          std::chrono::day{unsigned(born.day())}});
            if (ramp)
                return ramp->GetStageCount();
        } catch (const std::exception& error) {
            zave::log::Warning(std::string("the ramp protocol could not be built for printing: ") + error.what());
        }
        return std::nullopt;
    }
    DocumentHost* host = GetHost();
    return host ? host->GetErgoProtocolStageCount(name) : std::nullopt;
}

std::optional<zave::print::PrintPatient> CMervaneDoc::GetPrintPatient()
{
    // The study's own patient: the person held here, wherever the database keeps them now, or as
    // this workstation read them where the database lost them (until the study's save stores them
    // again); never whoever took their number.
    TPatientData data;
    try {
        if (!ReadPatientData(data))
            return std::nullopt;
    } catch (const CDBException& error) {
        zave::log::Warning("the patient could not be read for printing: " + error.m_strError.toStdString());
        return std::nullopt;
    }
    zave::print::PrintPatient patient;
    patient.firstName = data.firstName.toStdString();
    patient.familyName = data.familyName.toStdString();
    patient.nationality = data.nationality.toStdString();
    patient.identity = data.patientId.toStdString();
    patient.address = data.address.toStdString();
    patient.city = data.city.toStdString();
    patient.state = data.state.toStdString();
    patient.zipCode = data.zipCode.toStdString();
    patient.phone = data.phone.toStdString();
    patient.email = data.email.toStdString();
    patient.sex = data.sex.toStdString();
    patient.profession = data.profession.toStdString();
    // The stored zero date is a birth date nobody typed.
    if (data.birthDate.isValid() && data.birthDate.date() != ZeroDate().date())
        patient.birthDate = data.birthDate.date();
    patient.insurance = data.insurance.toStdString();
    return patient;
}

std::optional<zave::print::PrintInstitution> CMervaneDoc::GetInstitutionRow()
{
    try {
        CDB_Instituciones institutions(&m_Database);
        institutions.OpenAll();
        for (; !institutions.IsEOF(); institutions.MoveNext()) {
            if (institutions.GetNameField().toStdString() != m_InstitutionName)
                continue;
            zave::print::PrintInstitution row;
            row.name = institutions.GetNameField().toStdString();
            row.telephone = institutions.GetTel().toStdString();
            row.fax = institutions.GetFax().toStdString();
            row.email = institutions.GetEmail().toStdString();
            row.address = institutions.GetDir().toStdString();
            return row;
        }
    } catch (const CDBException& error) {
        zave::log::Warning("the institutions could not be read for printing: " + error.m_strError.toStdString());
    }
    return std::nullopt;
}

void CMervaneDoc::PreviewMeasurementPicture(const DMPrintInfo& picture)
{
    m_MeasurementPicture = picture;
    if (DocumentHost* host = GetHost())
        host->PreviewMeasurementPicture();
}

QImage CMervaneDoc::GetMeasurementPicture() const
{
    const DMPicture& picture = m_MeasurementPicture.picture;
    // A picture whose pixels do not fill its size is left out rather than read past its end.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return QImage();
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.data() + std::size_t(y) * std::size_t(picture.width), picture.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return image;
}

// ---- print configuration of a test ---------------------------------------------------------

namespace {

zave::print::PrintConfigNames ConfigNames()
{
    return zave::print::PrintConfigNames([](const std::string& text) { AfxMessageBox(text, MB_OK); });
}

}  // namespace

std::string CMervaneDoc::GetPrintConfigByProtocol(const std::string& protocol)
{
    if (!m_Database.IsUsable())
        return zave::print::PrintConfigNames::kNoConfig;
    CDB_GetConfigByProtocol query(&m_Database);
    return query.GetPrintConfig(QString::fromStdString(protocol)).toStdString();
}

void CMervaneDoc::AddPrintConfigName(const std::string& protocol)
{
    ConfigNames().CreateConfigForProtocol(protocol, GetPrintStudy());
}

std::string CMervaneDoc::FindPrintConfigForProtocol(const std::string& protocol)
{
    return ConfigNames().FindConfigForProtocol(protocol);
}

std::string CMervaneDoc::SelectPrintConfiguration(const std::string& protocol)
{
    const std::string none = zave::print::PrintConfigNames::kNoConfig;
    std::string config;
    if (protocol == GetLastUsedProtocol()) {
        config = GetLastUsedConfigPrint();
    } else if (config = GetPrintConfigByProtocol(protocol); config == none) {
        if (config = FindPrintConfigForProtocol(protocol); config == none) {
            AddPrintConfigName(protocol);
            config = zave::print::PrintConfigNames::MakeConfigName(protocol);
        }
    }
    m_LastUsedConfigPrint = config;
    SetErgoProtocolName(protocol);
    SetLastUsedProtocol(protocol);
    SetLastUsedConfigPrint(config);
    return config;
}
