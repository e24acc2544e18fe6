/*
 * Rewrites the late-potential header XML in place. The file is loaded if it parses, its root is
 * renamed "Quenvar-Q1", and six sections are rebuilt from PtvHeaderValues and moved to the end of
 * the root; any other children of the root stay. Each section is put together in a scratch
 * document by the small builders below and deep-copied in by PutSection, which first drops every
 * child of the same name, so writing again never duplicates a section. The age comes from PtvAge
 * against the local time from PtvNow, and Save writes the result atomically.
 */
#include "zave/analysis/ptv_ctrl_xml.h"

#include "zave/log.h"
#include "zave/paths.h"

#include <pugixml.hpp>

#include <charconv>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <sstream>
#include <utility>

namespace zave::analysis {

namespace {

// Builds sys_seconds from the broken-down fields. `ok` reports whether the calendar date exists
// (month 1-12, day within the month); the returned value is only meaningful when `ok` is true.
std::chrono::sys_seconds ToSeconds(const PtvDateTime& t, bool& ok)
{
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
    ok = date.ok();
    return sys_days{date} + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

}  // namespace

PtvDateTime PtvNow()
{
    // Local wall-clock time, taken through the reentrant localtime_r so that concurrent callers do
    // not share the static tm buffer.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so both are shifted here to calendar values.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int PtvAge(const PtvDateTime& birthDate, const PtvDateTime& now)
{
    bool birthOk = false, nowOk = false;
    const auto from = ToSeconds(birthDate, birthOk);
    const auto to = ToSeconds(now, nowOk);
    // Either date being impossible, such as month 13 or day 31 of a 30-day month, gives age 0
    // rather than an error.
    if (!birthOk || !nowOk)
        return 0;
    const auto days = std::chrono::duration_cast<std::chrono::days>(to - from).count();  // toward zero
    // Whole days are divided by 365, with no allowance for leap days. 7300 days gives 20 and 7299
    // gives 19, so the age goes up a few days before the birthday; a `now` 400 days before the
    // birth date gives -1.
    return static_cast<int>(days / 365);
}

}  // namespace zave::analysis

namespace {

using zave::analysis::PtvDateTime;
using zave::analysis::PtvHeaderValues;

std::string Number(int value) { return std::to_string(value); }

// "%.1f" whatever the user's locale.
std::string OneDecimal(float value)
{
    // 64 bytes hold the widest fixed float, 39 integer digits plus the point and one decimal.
    // to_chars writes no terminator, so the string ends at result.ptr: 81.06f gives "81.1".
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

void AddText(pugi::xml_node parent, const char* tag, const std::string& text)
{
    // Always appends a new element, even when one with that tag exists; an empty string still
    // creates the element.
    parent.append_child(tag).text().set(text.c_str());
}

pugi::xml_node NewSection(pugi::xml_document& scratch, const char* tag)
{
    return scratch.append_child(tag);
}

pugi::xml_node Group(pugi::xml_document& scratch, const char* tag,
                     std::initializer_list<std::pair<const char*, std::string>> children)
{
    // Sections and groups are top-level children of the scratch document, not of the output root.
    // They reach the file only through append_copy or PutSection and are freed with the scratch
    // document.
    pugi::xml_node group = scratch.append_child(tag);
    for (const auto& [name, text] : children)
        AddText(group, name, text);
    return group;
}

pugi::xml_node DateGroup(pugi::xml_document& scratch, const char* tag, const PtvDateTime& t)
{
    // Children go in Day, Month, Year order with no zero padding, so day 5 is written as "5".
    return Group(scratch, tag, {{"Day", Number(t.day)}, {"Month", Number(t.month)}, {"Year", Number(t.year)}});
}

// Replaces every child of the root with the section's tag by the section.
void PutSection(pugi::xml_node root, pugi::xml_node section)
{
    // Loops because a loaded file may hold the section more than once. Removing every match before
    // the copy also moves the section to the end of the root.
    while (pugi::xml_node old = root.child(section.name()))
        root.remove_child(old);
    root.append_copy(section);
}

}  // namespace

CPtvCtrlXml::CPtvCtrlXml() : m_Document(std::make_unique<pugi::xml_document>()) {}

CPtvCtrlXml::~CPtvCtrlXml() = default;

void CPtvCtrlXml::Load(const std::string& path)
{
    // A missing file fails to parse just like a malformed one. In either case the document is
    // emptied, so WriteHeader starts from a bare root instead of half-parsed content.
    const pugi::xml_parse_result result = m_Document->load_file(path.c_str());
    if (!result)
        m_Document->reset();
}

bool CPtvCtrlXml::Save(const std::string& path)
{
    std::ostringstream text;
    // Serialised into memory first, UTF-8 with two-space indentation, so that the disk write
    // happens in one step.
    m_Document->save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    try {
        // An exception from the atomic write becomes a warning and a false return; nothing is
        // thrown to the caller.
        zave::paths::WriteFileAtomically(path, text.str());
        return true;
    } catch (const std::exception& error) {
        zave::log::Warning(std::string("Cannot write ") + path + ": " + error.what());
        return false;
    }
}

bool CPtvCtrlXml::WriteHeader(const std::string& path, const PtvHeaderValues& values)
{
    // Uses the current local time, so the Age element depends on the day of writing.
    return WriteHeader(path, values, zave::analysis::PtvNow());
}

bool CPtvCtrlXml::WriteHeader(const std::string& path, const PtvHeaderValues& v, const PtvDateTime& now)
{
    // A load failure is not reported; it only means the header is built from nothing.
    Load(path);
    pugi::xml_node root = m_Document->document_element();
    // An empty document gets a new root. An existing root of any other name is renamed and keeps
    // its children.
    if (!root)
        root = m_Document->append_child("Quenvar-Q1");
    root.set_name("Quenvar-Q1");

    // Sections are built apart, then put in place as the root's last children.
    pugi::xml_document scratch;

    pugi::xml_node device = NewSection(scratch, "DeviceInfo");
    AddText(device, "Model", "Vandis");
    AddText(device, "Serial", "SN: 12345678");
    // The device details are fixed text, the same in every header.
    device.append_copy(Group(scratch, "ManufacturingDate", {{"Day", "15"}, {"Month", "10"}, {"Year", "07"}}));
    device.append_copy(Group(scratch, "Version", {{"Hardware", "1.0"}, {"Firmware", "1.1"}}));
    PutSection(root, device);

    pugi::xml_node patient = NewSection(scratch, "PatientInfo");
    AddText(patient, "ID", v.patientId);
    AddText(patient, "Name", v.firstName);
    AddText(patient, "Surname", v.familyName);
    // Address and city are joined with one space, so an empty city leaves a trailing space.
    AddText(patient, "Address", v.address + " " + v.city);
    AddText(patient, "Telephone", v.phone);
    AddText(patient, "E-mail", v.email);
    patient.append_copy(DateGroup(scratch, "DOB", v.birthDate));
    // Whole years of 365 days from the birth date to `now`, or 0 when either date is impossible.
    AddText(patient, "Age", Number(zave::analysis::PtvAge(v.birthDate, now)));
    AddText(patient, "Sex", v.sex);
    AddText(patient, "Height", v.height);
    // Height is copied as given; weight is formatted with one decimal whatever the locale.
    AddText(patient, "Weight", OneDecimal(v.weight));
    PutSection(root, patient);

    pugi::xml_node study = NewSection(scratch, "StudyInfo");
    AddText(study, "StudyMode", "1");
    const PtvDateTime& t = v.studyDateTime;
    // StartTime lists Second, Minute, Hour in that order. StudyDate below comes from the same
    // date-time.
    study.append_copy(
        Group(scratch, "StartTime", {{"Second", Number(t.second)}, {"Minute", Number(t.minute)}, {"Hour", Number(t.hour)}}));
    study.append_copy(DateGroup(scratch, "StudyDate", t));
    // Present but always empty.
    AddText(study, "TimeRecorded", "");
    PutSection(root, study);

    pugi::xml_node signal = NewSection(scratch, "SignalInfo");
    // Every signal field is written as "1", whatever the recording.
    for (const char* tag : {"FileFormat", "StoredType", "Fs", "qStep", "ChannelsNumber", "SamplesNumber",
                            "BytesPerSample", "DynamicRange", "PageSizeSD", "EventsPeriodSD", "StartPointSignal",
                            "KeySector", "RealTime", "StartPointPAE", "StartPointVbat", "StartPointPM"})
        AddText(signal, tag, "1");
    PutSection(root, signal);

    pugi::xml_node institution = NewSection(scratch, "InstitutionInfo");
    AddText(institution, "Inst_Name", v.institutionName);
    AddText(institution, "Inst_Address", v.institutionAddress);
    AddText(institution, "Inst_Telephone", v.institutionPhone);
    AddText(institution, "Inst_E-mail", v.institutionEmail);
    PutSection(root, institution);

    // Replaced like the others, so that writing the header again does not pile up sections.
    pugi::xml_node additional = NewSection(scratch, "AdditionalInfo");
    AddText(additional, "ReferredBy", v.referringPhysician);
    AddText(additional, "Physician", v.attendantName);
    for (const char* tag : {"IDStoredByRecorder", "ProcessedStudy", "ECGStored", "FreeSpaceSD"})
        AddText(additional, tag, "1");
    PutSection(root, additional);

    // Only the result of the write is returned; a file that failed to load is rebuilt without
    // notice.
    return Save(path);
}
