// The document's small services, its information texts and last-used values, the lead
// protocols it keeps, and the operations the shell reaches.
#include "zave/document/mervane_doc.h"

#include "zave/database/ui/study_text_dialogs.h"
#include "zave/exercise/ui/ramp_editor_dlg.h"

#include "zave/database/recordset.h"
#include "zave/database/ui/person_dialogs.h"
#include "zave/database/ui/texts.h"
#include "zave/signal/default_lead_protocols.h"
#include "zave/signal/lead_protocols_file.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/log.h"
#include "zave/paths.h"

#include <optional>

// ---- preferences -------------------------------------------------------------------------

namespace {

// The frame word that carries the lead at this place of the lead table; none for a lead no word
// carries (X, Y and Z) or a place outside the table.
std::optional<int> FrameWordOf(const CGlobalProtocol& leads, int lead)
{
    if (lead < 0 || lead >= leads.GetLeadCount())
        return std::nullopt;
    const int input = leads.GetLeadInput(leads.GetLeadName(lead));
    if (input < 0 || input >= CGlobalProtocol::kNoInput)
        return std::nullopt;
    return input;
}

// A last-used name of the settings key: "" where the key cannot be opened, and then none is kept.
std::string LastUsedText(CMervaneDoc& doc, const char* value)
{
    CRegKey key;
    std::string text;
    if (doc.OpenSettingsKey(key) == ERROR_SUCCESS)
        key.QueryStringValue(value, text);
    return text;
}

void KeepLastUsedText(CMervaneDoc& doc, const char* value, const std::string& text)
{
    CRegKey key;
    if (doc.OpenSettingsKey(key) == ERROR_SUCCESS)
        key.SetStringValue(value, text.c_str());
}

}  // namespace

void CMervaneDoc::SetRateLead(int lead)
{
    if (!m_RWave)
        return;
    // The lead's place in the lead table names it; the detector watches the frame word that
    // carries it, or the first word for a lead no frame word carries.
    int word = lead;
    if (const CGlobalProtocol* leads = m_MonitoringProtocol.get())
        word = FrameWordOf(*leads, lead).value_or(0);
    m_RWave->SetChannel(word);
}

void CMervaneDoc::SetNormalPrintFormat(std::unique_ptr<CPrintFormat> format)
{
    if (!format)
        return;
    format->Save(zave::settings::kNormalPrintFormatKey);
    m_NormalPrintFormat = std::move(format);
}

void CMervaneDoc::SetFlashPrintFormat(std::unique_ptr<CPrintFormat> format)
{
    if (!format)
        return;
    format->Save(zave::settings::kFlashPrintFormatKey);
    m_FlashPrintFormat = std::move(format);
}

void CMervaneDoc::SetLineFilterDefault(int value)
{
    m_LineFilterDefault = value;
    if (m_EcgConfig.LineFilter != 0) {
        m_EcgConfig.LineFilter = value;
        SendConfigurationToSampler();
        SetBarField(zave::frame::kLineFilterField, value);
    }
}

void CMervaneDoc::ApplyHighPassFilter()
{
    switch (m_EcgConfig.HighPass) {
    case 0: OnBaselineFilter005(); break;
    case 2: OnBaselineFilter030(); break;
    default: OnBaselineFilter015(); break;
    }
}

void CMervaneDoc::SetAutoNextStage(BYTE value)
{
    m_Preferences.autoNextStage = value;
    if (DocumentHost* host = GetHost())
        host->SetAutoNextStage(value);
}

void CMervaneDoc::SetLeadFrecuency(int lead)
{
    // The next study lists the lead the rate comes from.
    if (const CGlobalProtocol* leads = m_MonitoringProtocol.get(); leads && !FrameWordOf(*leads, lead))
        lead = 0;
    m_Preferences.leadFrecuency = lead;
    SaveSettings();
}

void CMervaneDoc::SetWindowsVista(BYTE value)
{
    m_Preferences.isWindowsVista = value;
    SaveSettings();
}

void CMervaneDoc::SetOperatingSystemChosen(BYTE value)
{
    m_Preferences.isSetOS = value;
    SaveSettings();
}

void CMervaneDoc::SetStudyChanged(BYTE changed)
{
    SetModifiedFlag(changed);
    m_Changed = changed;
}

int CMervaneDoc::GetLastAttendantPos()
{
    CRegKey key;
    OpenSettingsKey(key);
    DWORD value = 0;
    if (key.QueryDWORDValue("LastAttendantPos", value) == ERROR_SUCCESS)
        m_Preferences.lastAttendantPos = int(value);
    return m_Preferences.lastAttendantPos;
}

std::string CMervaneDoc::GetLastUsedProtocol() { return LastUsedText(*this, "LastUsedProtocol"); }
void CMervaneDoc::SetLastUsedProtocol(const std::string& name) { KeepLastUsedText(*this, "LastUsedProtocol", name); }
std::string CMervaneDoc::GetLastUsedConfigPrint() { return LastUsedText(*this, "LastUsedConfigPrint"); }
void CMervaneDoc::SetLastUsedConfigPrint(const std::string& name)
{
    KeepLastUsedText(*this, "LastUsedConfigPrint", name);
}

std::unique_ptr<std::string> CMervaneDoc::FormatWeight() const
{
    return std::make_unique<std::string>(FormatCLocale("%.1f", double(m_Weight)));
}

// ---- information commands ----------------------------------------------------------------

void CMervaneDoc::OnPatientInformation()
{
    // The person held here, wherever the database keeps them now: a number the database gave
    // another person after it lost this one is never edited for them.
    const StudyPatient patient = ReadStudyPatient();
    if (patient.standing == StudyPatient::Standing::Lost) {
        const std::string named = HeldPatientNamed();
        AfxMessageBox(FormatResourceString(kPatientNotStoredText, named.empty() ? "-" : named.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (patient.standing == StudyPatient::Standing::Unread) {
        // Told alone, with the database's words: a blank form would look like the patient.
        AfxMessageBox(zave::dbui::FailureMessage({kStrPatientUnread}, patient.words), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CNewPatientDlg dialog(DialogParent(), QString::fromStdString(m_PatientName));
    dialog.SetDatabase(&m_Database);
    // What was stored is what the study shows from here on.
    if (dialog.EditPatient(patient.id) == IDOK)
        FollowStudyPatient(ReadStudyPatient());
}

void CMervaneDoc::OnAttendantInformation()
{
    CNewOperatorDlg dialog(DialogParent());
    dialog.SetDatabase(&m_Database);
    dialog.EditOperator(m_AttendantId);
}

void CMervaneDoc::OnStudyInformation()
{
    // The boxes show what the study stores, as the paper prints it where that is the same number
    // ("1.70" for 1.7, but 1.755 whole), so that OK with nothing typed stores the same.
    const std::string printedHeight = GetHeightString();
    const std::string height = ParseTypedNumber(printedHeight) == ParseTypedNumber(m_Height) ? printedHeight : m_Height;
    CInformationDlg dialog(DialogParent());
    dialog.SetStudyValues(QString::fromStdString(m_ReferringPhysician), QString::fromStdString(*FormatWeight()),
                          QString::fromStdString(height));
    if (dialog.DoModal() == IDOK)
        TakeStudyInformation(dialog.GetHeight().toStdString(), dialog.GetWeight().toStdString(),
                             dialog.GetReferringPhysician().toStdString());
}

void CMervaneDoc::OnStudyText(UINT command)
{
    struct Entry {
        UINT command;
        StudyText text;
        std::string CMervaneDoc::*member;
    };
    static const Entry kEntries[] = {
        {kEcgInterpretationCommand, StudyText::EcgInterpretation, &CMervaneDoc::m_Interpretation},
        {kZaveInterpretationCommand, StudyText::ZaveInterpretation, &CMervaneDoc::m_Observations},
        {kMedicationCommand, StudyText::Medication, &CMervaneDoc::m_Medication},
        {kAdditionalInformationCommand, StudyText::AdditionalInformation, &CMervaneDoc::m_AditionalInfo},
    };
    for (const Entry& entry : kEntries) {
        if (entry.command != command)
            continue;
        QString text = QString::fromStdString(this->*entry.member);
        if (EditStudyText(entry.text, &m_Database, text, DialogParent())) {
            SetStudyChanged(TRUE);
            this->*entry.member = text.toStdString();
        }
        return;
    }
}

void CMervaneDoc::TakeStudyInformation(const std::string& height, const std::string& weight,
                                       const std::string& referring)
{
    // Only a value other than the study's, as its save stores it, changes the study.
    const std::string weightBefore = *FormatWeight();
    const bool changed = referring != m_ReferringPhysician || ParseTypedNumber(height) != ParseTypedNumber(m_Height);
    m_ReferringPhysician = referring;
    m_Weight = float(ParseTypedNumber(weight));
    m_Height = height;
    if (changed || *FormatWeight() != weightBefore)
        SetStudyChanged(TRUE);
}

TInstitutionHeader CMervaneDoc::GetInstitution()
{
    TInstitutionHeader institution;
    try {
        CRecordset institutions(&m_Database);
        institutions.Open(QStringLiteral("{call GetInstitutionsData}"));
        if (!institutions.IsEOF()) {
            institution.name = institutions.GetFieldValue(QStringLiteral("nombre")).toString().toStdString();
            institution.address = institutions.GetFieldValue(QStringLiteral("direccion")).toString().toStdString();
            institution.telephone = institutions.GetFieldValue(QStringLiteral("telefono")).toString().toStdString();
            institution.email = institutions.GetFieldValue(QStringLiteral("email")).toString().toStdString();
        }
    } catch (const CDBException& error) {
        ReportDatabaseError(error.m_strError, error.m_strStatement);
    }
    return institution;
}

// ---- items and events --------------------------------------------------------------------

void CMervaneDoc::DeleteAllItems()
{
    if (m_MonitoringProtocol)
        m_MonitoringProtocol->DeleteItems();
    if (m_ReviewProtocol)
        m_ReviewProtocol->DeleteItems();
    m_Items.clear();
    UpdateAllViews(nullptr);
}

BOOL CMervaneDoc::HasItems() const
{
    return !m_Items.empty() || (m_MonitoringProtocol && !m_MonitoringProtocol->GetItems().empty());
}

void CMervaneDoc::AddPAEventAt(int systolic, int diastolic, int stage, const std::string& name, int time,
                               const std::string& loadText, int mets)
{
    m_ErgoEvents.AddPAEventAt(systolic, diastolic, stage, name, time, loadText, mets);
}

void CMervaneDoc::ShowPressure(int systolic, int diastolic, int time)
{
    if (DocumentHost* host = GetHost())
        host->ShowPressure(systolic, diastolic, time);
}

int CMervaneDoc::EditRampProtocol()
{
    CErgoProtocolRampaTread_Dlg dialog(DialogParent());
    return dialog.DoModal();
}

void CMervaneDoc::EndScanForOpenStudy()
{
    OnScanStop();
    // What the status bar said of the study shown goes with it.
    if (DocumentHost* host = GetHost())
        host->ClearStatusMessage();
    // The study to be opened gets a sampler of its own; the study's lead protocols and items
    // stay, which emptying the whole document would delete.
    ReleaseSampler();
    {
        zave::com::ComPtr<ISampler> sampler = CreateSampler();
        std::lock_guard lock(m_SamplerLock);
        m_Sampler = std::move(sampler);
    }
    StopExerciseDevices();
}

void CMervaneDoc::SyncFullDisclosureLead()
{
    if (DocumentHost* host = GetHost())
        host->SelectFullDisclosureLead(m_MonitoringProtocol.get(), m_FullDisclosure.lead);
}

void CMervaneDoc::StopExerciseDevices() { m_DeviceControl->StopExerciseDevices(); }

// ---- the test-control bar's values ------------------------------------------------------

void CMervaneDoc::SetBasalPressures(const std::array<int, 6>& values) { m_BasalPressures = values; }

// A scan start sets the flag and a new study clears it with the basal values, as it does the
// scan-started flag.
BYTE CMervaneDoc::HasBasalPressures() const { return m_ScanStarted; }

// ---- review position, marks, store zones, tags ------------------------------------------

void CMervaneDoc::SetCurrentPosition(DWORD position)
{
    m_CurrentPosition = position;
    UpdateAllViews(nullptr, 5);
    // After the recording has finished the elapsed-time pane follows the review.
    if (DocumentHost* host = GetHost(); m_RecordingFinished && host)
        host->SetElapsedTimePane(LONG(position));
}


void CMervaneDoc::SetStoreZone(int index, DWORD a, DWORD b)
{
    if (index < 0 || index >= int(m_StoreZones.size()))
        return;
    m_StoreZones[std::size_t(index)]->SetRange(a, b);
    UpdateAllViews(nullptr);
}

void CMervaneDoc::AddStoredSamples(int n)
{
    m_StoredSamples += DWORD(n);
    SendFrameMessage(zave::frame::WM_STORED_TIME, 0, LPARAM(m_StoredSamples));
}

// ---- lead protocols ----------------------------------------------------------------------

std::filesystem::path CMervaneDoc::GetProtocolsFileName()
{
    CRegKey key;
    OpenSettingsKey(key);
    std::string name;
    key.QueryStringValue("ProtocolsFileName", name);
    return name.empty() ? std::filesystem::path() : zave::paths::MapWindowsPath(name);
}

void CMervaneDoc::LoadChannelProtocols()
{
    // A study cannot go on without a lead protocol: whenever the file gives none the usual ones
    // serve this run, and only a missing file is written with them.
    zave::scan::LeadProtocolsAtStart start =
        zave::scan::LoadLeadProtocolsAtStart(GetProtocolsFileName(), &zave::scan::BuildDefaultLeadProtocols);
    if (const unsigned text = zave::scan::LeadProtocolsStartText(start.outcome)) {
        zave::log::Warning(start.detail);
        AfxMessageBox(FormatResourceString(text, start.file.string().c_str()), MB_OK | MB_ICONINFORMATION);
    }
    m_LeadProtocols = std::move(start.protocols);
}

BOOL CMervaneDoc::SaveChannelProtocols()
{
    const std::filesystem::path file = GetProtocolsFileName();
    try {
        if (file.empty())
            throw zave::scan::LeadProtocolsFileError(zave::scan::LeadProtocolsFileError::Cause::cannotWrite, file,
                                                     "no lead protocols file is named in the settings");
        zave::scan::WriteLeadProtocols(file, m_LeadProtocols);
        return TRUE;
    } catch (const zave::scan::LeadProtocolsFileError& error) {
        zave::log::Error(error.what());
        AfxMessageBox(error.what(), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
}

std::string CMervaneDoc::GetChannelProtocolName(int index) const
{
    if (index < 0 || index >= GetChannelProtocolCount())
        return {};
    return m_LeadProtocols[std::size_t(index)]->GetName();
}

int CMervaneDoc::FindChannelProtocolIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_LeadProtocols.size(); ++i)
        if (m_LeadProtocols[i]->GetName() == name)
            return int(i);
    return -1;
}

CProtocol* CMervaneDoc::FindChannelProtocol(const std::string& name) const
{
    const int index = FindChannelProtocolIndex(name);
    return index < 0 ? nullptr : m_LeadProtocols[std::size_t(index)].get();
}

void CMervaneDoc::AddChannelProtocol(std::shared_ptr<CProtocol> protocol)
{
    if (!protocol)
        return;
    m_LeadProtocols.push_back(std::move(protocol));
    SetBarField(zave::frame::kPanelListField, 0);
}

void CMervaneDoc::DeleteChannelProtocol(const std::string& name)
{
    DeleteChannelProtocolAt(FindChannelProtocolIndex(name));
}

void CMervaneDoc::DeleteChannelProtocolAt(int index)
{
    if (index < 0 || index >= GetChannelProtocolCount())
        return;
    m_LeadProtocols.erase(m_LeadProtocols.begin() + index);
    SetBarField(zave::frame::kPanelListField, 0);
}

void CMervaneDoc::SelectChannelProtocol(const std::string& name)
{
    const int index = FindChannelProtocolIndex(name);
    if (index >= 0) {
        ApplyChannelProtocol(index);
        m_EcgConfig.Connection = m_LeadProtocols[std::size_t(index)]->GetId() != 0 ? 0 : 1;
    }
    SendConfigurationToSampler();
}

void CMervaneDoc::ApplyChannelProtocol(int index)
{
    if (index < 0 || index >= GetChannelProtocolCount() || !m_MonitoringProtocol)
        return;
    const CProtocol* protocol = m_LeadProtocols[std::size_t(index)].get();
    const std::string previous = m_MonitoringProtocol->GetProtocolName();
    m_ChannelsBeforePtv.clear();
    m_LeadProtocolIndex = SHORT(index);
    m_MonitoringProtocol->SetProtocol(protocol);
    if (m_ReviewProtocol)
        m_ReviewProtocol->AddProtocolChange(previous, protocol);
    m_MonitoringSpeed = protocol->GetSpeed();
    UpdateChannelMap(index);
    // The sweep starts again at the left edge with the live view.
    SetBarField(zave::frame::kProtocolComboField, index);
    UpdateAllViews(nullptr);
}

void CMervaneDoc::ApplyReviewChannelProtocol(int index)
{
    if (index < 0 || index >= GetChannelProtocolCount() || !m_ReviewProtocol)
        return;
    const SHORT speed = m_ReviewProtocol->GetSpeed();
    m_ReviewLeadListIndex = SHORT(index);
    m_ReviewProtocol->SetProtocol(m_LeadProtocols[std::size_t(index)].get());
    m_ReviewProtocol->SetSpeed(speed);
    UpdateAllViews(nullptr);
}

void CMervaneDoc::ApplyFirstProtocolWithId()
{
    for (std::size_t i = 0; i < m_LeadProtocols.size(); ++i) {
        if (m_LeadProtocols[i]->GetId() != 0) {
            // A second START PTV finds the screens already switched: the pages keep the first's.
            ChannelDescriptorArray before = std::move(m_ChannelsBeforePtv);
            const int shown = before.empty() && m_MonitoringProtocol ? m_MonitoringProtocol->GetChannelCount() : 0;
            for (int c = 0; c < shown; ++c)
                before.push_back(std::make_shared<CChannelDescriptor>(*m_MonitoringProtocol->GetChannelDescriptor(c)));
            ApplyChannelProtocol(int(i));
            ApplyReviewChannelProtocol(int(i));
            m_ChannelsBeforePtv = std::move(before);
            return;
        }
    }
}

const CChannelDescriptor* CMervaneDoc::GetPrintedChannel(int n) const
{
    if (!m_ChannelsBeforePtv.empty())
        return n >= 0 && std::size_t(n) < m_ChannelsBeforePtv.size() ? m_ChannelsBeforePtv[std::size_t(n)].get()
                                                                       : nullptr;
    return m_MonitoringProtocol ? m_MonitoringProtocol->GetChannelDescriptor(n) : nullptr;
}

void CMervaneDoc::UpdateChannelMap(int)
{
    if (!m_MonitoringProtocol)
        return;
    m_MonitoringProtocol->FillChannelMap(m_ChannelMap.data());
    CopyChannelInputNames();
}

void CMervaneDoc::CopyChannelInputNames()
{
    for (int i = 0; i < CGlobalProtocol::kChannels; ++i) {
        const CChannelDescriptor* channel = m_MonitoringProtocol ? m_MonitoringProtocol->GetChannelDescriptor(i) : nullptr;
        m_ChannelInputNames[std::size_t(i)] = channel ? channel->GetInput() : std::string();
    }
}

void CMervaneDoc::SetAllGains(float gain)
{
    if (!m_MonitoringProtocol)
        return;
    for (int i = 0; i < m_MonitoringProtocol->GetChannelCount(); ++i) {
        CChannelDescriptor* channel = m_MonitoringProtocol->GetChannelDescriptor(i);
        if (channel->IsActive())
            channel->SetGain(gain);
    }
    m_GainTimes100 = gain * 100.0f;
}
