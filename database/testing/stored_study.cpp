/*
 * Test helpers for stored studies. FakeSamplerBlocks serves a generated recording to a study save
 * and records each read, load and block it is asked for, so a test can check them afterwards.
 * SaveStoredStudy writes a study row and its stage rows through CEstudios, with the fake as the
 * recording, and StoreSideKind records a side kind for a stored study. Each sample word comes from
 * WordOf, so any frame's contents can be recomputed.
 */
#include "zave/testing/stored_study.h"

#include "zave/database/study_records.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zave::testing {

std::int16_t WordOf(int frame, int word)
{
    // E.g. frame 1, word 2: 7 + 262 = 269, minus 1500 gives -1231; values range from -1500 to
    // 2499.
    return static_cast<std::int16_t>((frame * 7 + word * 131) % 4000 - 1500);
}

FakeSamplerBlocks::FakeSamplerBlocks(int frames) : store(static_cast<std::size_t>(frames) * kWordsPerFrame)
{
    for (int f = 0; f < frames; ++f) {
        for (int w = 0; w < kWordsPerFrame; ++w)
            store[static_cast<std::size_t>(f) * kWordsPerFrame + static_cast<std::size_t>(w)] = WordOf(f, w);
    }
}

HRESULT FakeSamplerBlocks::GetRTBlock(UINT wordIndex, short* destination, UINT count)
{
    // With this index the call loads saved frames into destination; count / 2 words of destination
    // are kept in loaded, and blockLoads counts loads into the block this fake handed out.
    if (wordIndex == kLoadSavedFrames) {
        ++loads;
        if (!block.empty() && destination == block.data())
            ++blockLoads;
        loaded.assign(destination, destination + count / 2);
        return 0;
    }
    // Widened to 64 bits so the sum cannot wrap; a read past the end fails with -1.
    if (std::uint64_t(wordIndex) + count > store.size())
        return -1;
    std::copy_n(store.begin() + wordIndex, count, destination);
    chunkFrames.push_back(count / kWordsPerFrame);
    return 0;
}

short* FakeSamplerBlocks::SavedFramesBlock(UINT bytes)
{
    if (!offersBlock)
        return nullptr;
    // A size of 0 gives the block back.
    if (bytes == 0) {
        ++blocksGivenBack;
        block.clear();
        return nullptr;
    }
    // Rounded up to whole words, so 5 bytes give 3, each set to a fixed pattern.
    block.assign((bytes + 1) / 2, std::int16_t(0x5A5A));
    if (onBlock)
        onBlock();
    return block.data();
}

void FakeSamplerBlocks::SavedFramesRead(std::uint64_t done, std::uint64_t total)
{
    filled.push_back(done);
    filledTotal = total;
}

int SaveStoredStudy(CZaveDatabase& db, const StoredStudy& study, ISamplerBlocks& recording)
{
    TStudyData s;
    s.m_nStudyId = -1;
    s.m_Date = study.date;
    s.m_nPatientId = study.patientId;
    s.m_strReferring = study.referring;
    s.m_strWeight = QStringLiteral("81.5");
    s.m_strHeight = QStringLiteral("1.75");
    s.m_strProtocolName = QStringLiteral("Bruce");
    s.m_strProtocolType = QStringLiteral("Treadmill");
    s.m_strPrintConfig = QStringLiteral("Config A");
    s.m_nStudyType = 1;
    s.m_nSaveFormat = std::int16_t(study.saveFormat);
    s.m_nTimeSaved = 10;
    CEstudios writer(&db);
    writer.SetNewStudy(TRUE);
    EXPECT_TRUE(writer.InsertOrUpdateStudyRow(s, -1));
    int file = 0;
    for (const StoredRow& row : study.rows) {
        TStageData d;
        d.m_nStudyId = s.m_nStudyId;
        d.m_nEntryKind = row.kind;
        // Rows of a kind other than 0 have no stage; kStageByPlace takes the row's position, so
        // the third row gets stage 2.
        d.m_nStageNumber = row.kind != 0 ? -1 : row.stage == kStageByPlace ? file : row.stage;
        d.m_nSystolic = row.systolic;
        d.m_nDiastolic = row.diastolic;
        d.m_nStartTime = row.first + 5;
        d.m_strDescription = QString::fromLatin1(row.text);
        d.m_strComment = QString::fromLatin1(row.text);
        d.m_nFirstFrame = row.first;
        d.m_nEndFrame = row.end;
        d.m_nFrames = row.end - row.first;
        d.m_nLength = d.m_nFrames * kFrameBytes;
        // Each stage printed from its start, at the beat a save lays a stage out with.
        d.m_nPrintTime = d.m_nStartTime;
        d.m_nPrintPercent = 6;
        EXPECT_TRUE(writer.SaveStageRow(d, 0, study.firstFile + file, 0, &recording));
        ++file;
    }
    // The id that InsertOrUpdateStudyRow left in s.
    return s.m_nStudyId;
}

void StoreSideKind(CZaveDatabase& db, int studyId, StudySideKind kind, const SideFiles& files)
{
    try {
        const QString mark = MarkStudyRow(db, studyId);
        // ASSERT_FALSE returns from this function on failure, so nothing is written for a missing
        // row.
        ASSERT_FALSE(mark.isEmpty()) << "study " << studyId << " has no row";
        WriteStudySideKind(db, studyId, mark, kind, files);
    } catch (const CDBException& e) {
        FAIL() << e.m_strError.toStdString();
    }
}

}  // namespace zave::testing
