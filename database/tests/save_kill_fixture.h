#pragma once
// The study that the kill tests save twice: a first save that is committed, then a save of
// the same study over other signal, one event longer, with other side data, that a child
// process runs and ends at one of its steps. Shared by the tests and the child program, so both build the same save.

#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/exercise/ergo_event_table.h"

#include <cstdint>
#include <vector>

namespace savekill {

// The child's exit code when the hook ended it at its step.
inline constexpr int kEndedAtStep = 77;
inline constexpr int kFrames = 5000;

// Every word of every frame differs between the two saves.
inline std::int16_t Word(int save, int frame, int word)
{
    return static_cast<std::int16_t>((frame * 7 + word * 131 + save * 1009) % 4000 - 1500);
}

class Recording : public ISamplerBlocks {
public:
    explicit Recording(int save) : m_save(save) {}
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override
    {
        if (wordIndex == kLoadSavedFrames) {
            loaded.assign(destination, destination + count / 2);
            return 0;
        }
        if (std::uint64_t(wordIndex) + count > std::uint64_t(kFrames) * kWordsPerFrame)
            return -1;
        for (UINT i = 0; i < count; ++i)
            destination[i] = Word(m_save, int((wordIndex + i) / kWordsPerFrame), int((wordIndex + i) % kWordsPerFrame));
        return 0;
    }
    std::vector<std::int16_t> loaded;  // what a read handed over

private:
    int m_save;
};

inline std::vector<TErgoEvent> Events(int save)
{
    auto event = [save](int time, int stage, const char* name) {
        TErgoEvent e;
        e.time = time;
        e.stage = stage;
        e.name = name;
        e.heartRate = 90 + stage + (save == 2 ? 50 : 0);
        e.systolic = 120;
        e.diastolic = 80;
        return e;
    };
    std::vector<TErgoEvent> events = {event(0, 0, "Basal"), event(1000, 1, "Stage 1"), event(2500, 2, "Stage 2")};
    if (save == 2)
        events.push_back(event(4200, 3, "Recovery"));
    return events;
}

// What each save keeps beside its rows: findings and marks of its own.
inline StudySideData Side(int save)
{
    const QByteArray n = QByteArray::number(save);
    return {{StudySideKind::Findings, {{QString(), "findings of save " + n}}},
            {StudySideKind::Marks, {{QString(), "marks of save " + n}}}};
}

inline DWORD LastR(int save)
{
    return save == 2 ? 4800 : 4000;
}

inline TStudyData Study(int studyId, int patientId, int baseFileNumber)
{
    TStudyData s;
    s.m_nStudyId = studyId;
    s.m_Date = QDateTime(QDate(2024, 5, 2), QTime(9, 0, 0));
    s.m_nPatientId = patientId;
    s.m_strProtocolName = QStringLiteral("Bruce");
    s.m_nStudyType = 1;
    s.m_nBaseFileNumber = baseFileNumber;
    return s;
}

// A save as a version before the marks made it: the study row by the plain insert, no mark,
// then each event's stage row, signal file and file row one by one. False when a row or a
// file was not written.
inline bool SaveAsAnEarlierVersion(CZaveDatabase& db, TStudyData& s, int save)
{
    CEstudios writer(&db);
    writer.SetNewStudy(TRUE);
    writer.WriteStudyRow(s, -1);
    if (s.m_nStudyId <= 0)
        return false;
    Recording recording(save);
    const std::vector<TErgoEvent> events = Events(save);
    DWORD lastR = LastR(save);
    const std::vector<TStageStretch> stretches = PlanStageStretches(events, {}, false, 0, 0, lastR, lastR);
    const int base = ReadBaseFileNumber() > 1 ? ReadBaseFileNumber() : 1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        TStageData d;
        d.m_nStudyId = s.m_nStudyId;
        d.m_nStageNumber = events[i].stage;
        d.m_nHeartRate = events[i].heartRate;
        d.m_nStartTime = events[i].time;
        d.m_strDescription = QString::fromStdString(events[i].name);
        d.m_nFirstFrame = stretches[i].first;
        d.m_nEndFrame = stretches[i].end;
        d.m_nFrames = d.m_nEndFrame - d.m_nFirstFrame;
        d.m_nLength = d.m_nFrames * kFrameBytes;
        if (!writer.SaveStageRow(d, 0, base + int(i), 0, &recording))
            return false;
    }
    WriteLastFileName(base + int(events.size()));
    s.m_nBaseFileNumber = base;
    return true;
}

// A stored study as Open Study reads it back: its id, patient and first file, and the mark its
// row holds, without which a save takes it for another study.
inline TStudyData StoredStudy(CZaveDatabase& db, int studyId, int patientId)
{
    TStudyData s = Study(studyId, patientId, 1);
    TStudyData read;
    if (CDB_Estudios(&db).GetStudyData4(studyId, read)) {
        s.m_strStudyMark = read.m_strStudyMark;
        s.m_strRowVersion = read.m_strRowVersion;
        s.m_KnownVersions = read.m_KnownVersions;
    }
    return s;
}

}  // namespace savekill
