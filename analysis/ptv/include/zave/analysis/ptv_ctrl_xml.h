#pragma once
// CPtvCtrlXml: the late-potential items file "Header.xml" that the external analysis program
// reads beside the recording: the recording device, the patient, the study, the signal, the
// institution and a few additional items, in that program's element layout. An existing file
// is the starting point: its other elements are kept, the six sections are written anew.

#include <memory>
#include <string>

namespace pugi {
class xml_document;
}

namespace zave::analysis {

// A date and time as the study keeps them. The default is the zero date of an empty record
// (30 December 1899, midnight).
struct PtvDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Everything the file says about the study, collected from the document: the patient record,
// the institution record, and the study's own values. Missing data are empty texts.
struct PtvHeaderValues {
    std::string patientId;  // the user-visible identifier
    std::string firstName;
    std::string familyName;
    std::string address;
    std::string city;
    std::string phone;
    std::string email;
    std::string sex;        // the record's display text
    PtvDateTime birthDate;
    std::string height;     // the document's height text
    float weight = 0;       // kg
    PtvDateTime studyDateTime;
    std::string institutionName;
    std::string institutionAddress;
    std::string institutionPhone;
    std::string institutionEmail;
    std::string referringPhysician;
    std::string attendantName;
};

// The local date and time now.
PtvDateTime PtvNow();

// Whole days from the birth date to now, divided by 365; 0 for a date that does not exist.
int PtvAge(const PtvDateTime& birthDate, const PtvDateTime& now);

}  // namespace zave::analysis

class CPtvCtrlXml {
public:
    CPtvCtrlXml();
    ~CPtvCtrlXml();
    CPtvCtrlXml(const CPtvCtrlXml&) = delete;
    CPtvCtrlXml& operator=(const CPtvCtrlXml&) = delete;

    // Loads the file; a file that cannot be read or parsed leaves the document empty.
    void Load(const std::string& path);
    // Saves the document (UTF-8, replacing the file in one step); false when it cannot.
    bool Save(const std::string& path);
    // Rewrites the file's sections from the values; false when it cannot be saved.
    bool WriteHeader(const std::string& path, const zave::analysis::PtvHeaderValues& values);
    bool WriteHeader(const std::string& path, const zave::analysis::PtvHeaderValues& values,
                     const zave::analysis::PtvDateTime& now);

private:
    std::unique_ptr<pugi::xml_document> m_Document;
};
