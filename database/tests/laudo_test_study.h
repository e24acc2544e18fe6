/*
 * Supplies the study that the report-editor exchange tests write from. FakeStudy answers each
 * ILaudoStudySource query from a public field, which a test may change before the write. It also
 * records what the writer did through it: the attendant id asked for, the name handed back, and
 * how many heart-rate trends it computed.
 */
#pragma once
// The study the report editor's files are written from, as a test hands it over: a patient with
// an apostrophe and accents in the name, three blood-pressure readings, no beats.

#include "zave/database/laudo_exchange.h"

#include <QString>

#include <vector>

namespace laudotest {

// Fills only these five fields, and every other member keeps TErgoEvent's defaults.
inline TErgoEvent Event(int time, int systolic, int diastolic, const char* name, int heartRate)
{
    TErgoEvent event;
    event.time = time;
    event.systolic = systolic;
    event.diastolic = diastolic;
    event.name = name;
    event.heartRate = heartRate;
    return event;
}

// The study as the document would hand it over.
struct FakeStudy : ILaudoStudySource {
    int GetLanguage() override { return language; }
    int GetReportId() override { return reportId; }
    QString GetPatientName() override { return name; }
    // When hasPatient is false, the query fails and p is left untouched.
    bool GetPatientData(TLaudoPatient& p) override
    {
        if (!hasPatient)
            return false;
        p = patient;
        return true;
    }
    QString GetHeightString() override { return height; }
    float GetWeight() override { return weight; }
    QString GetReferringPhysician() override { return referring; }
    QString GetMedication() override { return medication; }
    QString GetAditionalInfo() override { return additionalInfo; }
    double ComputeMaxMets() override { return mets; }
    int GetAttendantId() override { return attendantId; }
    // Keeps the id asked for, so a test can check that the writer asked for attendantId.
    QString GetOperatorName(int id) override
    {
        askedAttendant = id;
        return attendant;
    }
    void SetAttendantName(const QString& n) override { keptAttendant = n; }
    QDateTime GetStudyDate() override { return date; }
    QString GetErgoProtocolName() override { return protocol; }
    std::vector<TErgoEvent> GetErgoEvents() override { return events; }
    int GetBeatCount() override { return beats; }
    long long GetLastRWaveFrame() override { return lastR; }
    // Counts every computation, so a test can see how often the writer asked for the trend. The
    // trend itself is default-constructed.
    TLaudoHeartRate ComputeHeartRate() override
    {
        ++trendsComputed;
        return trend;
    }

    int language = 2;
    // The editor test overwrites this with the id of its new study's findings.
    int reportId = 17;
    QString name = QStringLiteral("João D'Ávila");
    bool hasPatient = true;
    TLaudoPatient patient{QStringLiteral("PT-123"), QDateTime(QDate(1983, 6, 20), QTime(0, 0)), QStringLiteral("Masculino")};
    // Height, medication and additional information start empty, and the editor test sets the last
    // two.
    QString height;
    float weight = 72.9f;
    QString referring = QStringLiteral("Dra. Peña");
    QString medication;
    QString additionalInfo;
    double mets = 8.26;
    int attendantId = 4;
    QString attendant = QStringLiteral("Dr. José Núñez");
    QDateTime date = QDateTime(QDate(2023, 6, 15), QTime(10, 30));
    QString protocol = QStringLiteral("Bruce");
    // Three readings at times 0, 180000 and 545000.
    std::vector<TErgoEvent> events = {Event(0, 120, 80, "Basal", 72), Event(180000, 150, 85, "Stage 1", 120),
                                      Event(545000, 190, 95, "Test completed", 165)};
    int beats = 0;
    long long lastR = 0;
    TLaudoHeartRate trend;

    // These start at zero or empty, so a test can tell whether the matching call was made.
    int askedAttendant = 0;
    QString keptAttendant;
    int trendsComputed = 0;
};

}  // namespace laudotest
