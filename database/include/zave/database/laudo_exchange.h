#pragma once
// The two files the report editor is handed just before it opens: the exchange file (the
// settings value `LaudoComunicationFile`, c:\laudo\comunica.dat) with the study's patient,
// pressures and heart rates, and the heart-rate file c:\laudo\comunicaMeasurements.txt with the
// study's per-second heart rate. Both are text in Windows-1252 with CR LF line ends, rewritten
// whole at each call; the program never reads them back.

#include "zave/wintypes.h"
#include "zave/exercise/ergo_event_table.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// The patient fields the exchange file takes from the patient's row.
struct TLaudoPatient {
    QString dni;          // the identification the users see
    QDateTime birthDate;  // invalid, or the zero date, when unknown
    QString sex;          // the row's sex text
};

// The heart rate of a study over its seconds, as the trends compute it from the beat list.
struct TLaudoHeartRate {
    int seconds = 0;                   // the seconds the trends cover
    std::vector<double> smoothedRate;  // beats a minute, one value a second
};

// The study the files are written from, stored or live. The study document implements it.
class ILaudoStudySource {
public:
    virtual int GetLanguage() = 0;    // 0 English, 1 Spanish, 2 Portuguese
    virtual int GetReportId() = 0;    // the id the editor and printing know the study by
    virtual QString GetPatientName() = 0;
    // The patient's row; false when the patient has none.
    virtual bool GetPatientData(TLaudoPatient& patient) = 0;
    virtual QString GetHeightString() = 0;
    virtual float GetWeight() = 0;    // kg
    virtual QString GetReferringPhysician() = 0;
    // The medication taken and the additional information typed for the study (several lines
    // each, or empty).
    virtual QString GetMedication() = 0;
    virtual QString GetAditionalInfo() = 0;
    virtual double ComputeMaxMets() = 0;
    virtual int GetAttendantId() = 0;
    // The attendant's name read anew from the database (title, first and family name).
    virtual QString GetOperatorName(int attendantId) = 0;
    // Keeps the name just read as the study's attendant name.
    virtual void SetAttendantName(const QString& name) = 0;
    // The study's date and time; an invalid value when the study has none.
    virtual QDateTime GetStudyDate() = 0;
    virtual QString GetErgoProtocolName() = 0;
    // The rows of the stage table in time order, comments included.
    virtual std::vector<TErgoEvent> GetErgoEvents() = 0;
    // The beat analyser's beat count and the frame of the last R wave.
    virtual int GetBeatCount() = 0;
    virtual long long GetLastRWaveFrame() = 0;
    // The trends computed over the beat list; asked only when there are beats past the first
    // minute.
    virtual TLaudoHeartRate ComputeHeartRate() = 0;

protected:
    ~ILaudoStudySource() = default;
};

// Where the files are written.
struct LaudoExchangePaths {
    std::filesystem::path exchange;   // the setting LaudoComunicationFile, mapped to this machine
    std::filesystem::path heartRate;  // c:\laudo\comunicaMeasurements.txt
    static LaudoExchangePaths FromSettings();
};

// The bytes of the two files.
struct LaudoExchangeBytes {
    std::string exchange;
    std::string heartRate;
};

class CLaudoExchange {
public:
    // The frame after which a study has a heart-rate trend: its first minute.
    static constexpr long long kFirstTrendFrame = 60000;

    // The files of the study. `now` stands for the study's date when the study has none.
    static LaudoExchangeBytes Form(ILaudoStudySource& study, const QDateTime& now);
    // The exchange file alone, as Form gives it: what the editor would be handed now.
    static std::string FormExchange(ILaudoStudySource& study, const QDateTime& now);

    // The last study's exchange file is removed and the heart-rate file emptied first, so the
    // editor never reads the last study's data; then both are written whole. `storedOrStarted`
    // (the study is stored or its test was started) is what the callers know of the study;
    // the files describe the study as it stands either way. False, with the reason, when a
    // file could not be written (the heart-rate file is then left empty and no exchange file
    // is there); nothing is shown.
    static bool Write(ILaudoStudySource& study, BYTE storedOrStarted, const LaudoExchangePaths& paths,
                      QString* error = nullptr, const QDateTime& now = QDateTime::currentDateTime());
};
