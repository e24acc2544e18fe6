// What the study keeps beside its rows, stored outside a save: the findings the report editor
// wrote and the folder the late-potential analysis or STOP PTV wrote, each from its working copy,
// over the version that copy was made from.

#include "zave/document/mervane_doc.h"

#include "zave/docview/app.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <system_error>

namespace fs = std::filesystem;

void CMervaneDoc::StoreEditedFindings()
{
    // A new study's findings are stored with its first save.
    if (m_ReportId <= 0 || m_ReportId != m_StudyId || m_StudyMark.empty())
        return;
    const fs::path file = FindingsFilePath(m_ReportId);
    if (std::error_code ec; !fs::exists(file, ec))
        return;
    QString why;
    const std::optional<QByteArray> bytes = ReadSideFile(file, &why);
    if (!bytes) {
        // Its next save tries again, and says so when it cannot either.
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StoreSideKindNow(StudySideKind::Findings, {{QString(), *bytes}}, file);
}

void CMervaneDoc::LatePotentialsAnalysed(int studyId)
{
    zave::log::Info("the late-potential recording of study " + std::to_string(studyId) + " was written");
    if (studyId <= 0)
        return;
    if (studyId != m_StudyId || m_StudyMark.empty()) {
        StoreAnalysisOfOtherStudy(studyId);
        return;
    }
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(studyId);
    QString why;
    const std::optional<SideFiles> files = ReadSideFolder(folder, &why);
    if (!files) {
        zave::log::Warning("the late-potential folder " + folder.string() + " is not stored: " + why.toStdString());
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StoreSideKindNow(StudySideKind::LatePotentials, *files, folder);
}

void CMervaneDoc::StoreAnalysisOfOtherStudy(int studyId)
{
    constexpr StudySideKind kind = StudySideKind::LatePotentials;
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(studyId);
    BookHold hold(*this);
    CWorkingCopyBook& book = Book();
    const std::optional<TWorkingCopy> record = book.Find(kind, studyId);
    QString why;
    const std::optional<SideFiles> files = ReadSideFolder(folder, &why);
    const std::string named = StudyNamed(studyId);
    const auto keepAside = [&](UINT text) {
        std::string error;
        const std::optional<fs::path> aside = SetCopyAside(folder, &error);
        if (aside)
            book.Forget(kind, studyId);
        zave::log::Warning("the late-potential analysis of study " + std::to_string(studyId) +
                           " is not stored with it; its folder " +
                           (aside ? "is kept as " + aside->string() : "stays: " + error));
        AfxMessageBox(FormatResourceString(text, studyId, named.c_str()) + "\n\n" +
                          FormatResourceString(kAnalysisKeptInText,
                                               zave::paths::WholePath(aside ? *aside : folder).string().c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
    };
    if (!files) {
        zave::log::Warning("the late-potential folder " + folder.string() + " is not stored: " + why.toStdString());
        AfxMessageBox(FormatResourceString(kAnalysisNotStoredText, studyId, named.c_str(), why.toStdString().c_str()) +
                          "\n" + FormatResourceString(kAnalysisStaysText),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Only a folder this workstation made for that study is known to be its own.
    if (!record || record->studyMark.isEmpty()) {
        keepAside(kAnalysisNotOursText);
        return;
    }
    const TSideStore outcome =
        StoreStudySideKind(m_Database, studyId, record->studyMark, {}, kind, *files, *record, KindDigestOf(*files) == record->digest);
    TWorkingCopy copy = *record;
    try {
        switch (outcome.result) {
        case TSideStore::Result::Stored:
        case TSideStore::Result::Unchanged:
            static_cast<TSideVersions&>(copy) = outcome.now;
            copy.digest = KindDigestOf(*files);
            copy.stamp = CopyStamp(folder);
            book.Record(kind, studyId, copy);
            return;
        case TSideStore::Result::TheirsChanged: {
            std::string error;
            const std::optional<fs::path> aside = SetCopyAside(folder, &error);
            if (!aside) {
                AfxMessageBox(FormatResourceString(kAnalysisNotStoredText, studyId, named.c_str(), error.c_str()) +
                                  "\n" + FormatResourceString(kAnalysisStaysText),
                              MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            PlaceCopy(kind, folder, outcome.theirs);
            static_cast<TSideVersions&>(copy) = outcome.now;
            copy.digest = KindDigestOf(outcome.theirs);
            copy.stamp = CopyStamp(folder);
            book.Record(kind, studyId, copy);
            AfxMessageBox(FormatResourceString(kAnalysisTheirsKeptText, studyId, named.c_str()) + "\n\n" +
                              FormatResourceString(kAnalysisKeptInText, zave::paths::WholePath(*aside).string().c_str()),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        case TSideStore::Result::NotOurs: keepAside(kAnalysisNotOursText); return;
        case TSideStore::Result::Failed:
            // The folder stays, changed since its copy was made: the study's next opening here
            // stores it.
            AfxMessageBox(FormatResourceString(kAnalysisNotStoredText, studyId, named.c_str(),
                                               outcome.error.toStdString().c_str()) +
                              "\n" + FormatResourceString(kAnalysisStaysText),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    } catch (const std::exception& e) {
        TellNotWritten(folder, e.what());
    }
}

void CMervaneDoc::StoreSideKindNow(StudySideKind kind, const SideFiles& ours, const fs::path& workingCopy)
{
    const SideDigests ourDigests = DigestsOf(ours);
    const QString ourDigest = KindDigest(ourDigests);
    // Unchanged since the working copy was made: nothing to store.
    if (const auto copy = m_SideCopy.find(kind); copy != m_SideCopy.end() && copy->second == ourDigest)
        return;
    const bool findings = kind == StudySideKind::Findings;
    const QString mark = QString::fromStdString(m_StudyMark);
    const TSideVersions versions = m_SideVersions.count(kind) ? m_SideVersions[kind] : TSideVersions();
    const auto inStep = [&](const TSideVersions& now, const QString& digest) {
        m_SideVersions[kind] = now;
        m_SideCopy[kind] = digest;
        m_CopiesLeft.erase(kind);
        RecordCopy(kind, true);
    };
    // A report form nobody wrote in gives way to written findings another workstation stored
    // since the copy was made: the working copy then shows those. Anywhere else it is stored as
    // any findings are: where the database keeps none, what the editor composed for the study is
    // the study's findings on every workstation.
    if (findings && IsBlankFindings(ours)) {
        try {
            const TSideStored now = StoredKind(ReadStudySideVersions(m_Database, m_StudyId, mark), kind);
            const SideFiles theirs = now.digest.isEmpty() ? SideFiles() : ReadStudySideKind(m_Database, m_StudyId, mark, kind);
            const SideStoredBy by = PlaceStoredKind(m_Database, m_StudyId, mark, kind, versions, now);
            const bool theirsWritten = !theirs.empty() && !IsBlankFindings(theirs);
            if (theirsWritten && DecideSideAction(by, true) == SideAction::KeepBoth) {
                TSideVersions theirVersions = StudySideVersionsOf(m_Database, m_StudyId, mark, kind, now);
                theirVersions.Keep(versions.lineage, false);
                PlaceCopy(kind, workingCopy, theirs);
                inStep(theirVersions, now.digest);
                zave::log::Info("study " + std::to_string(m_StudyId) +
                                ": the report editor closed with no finding written, and another workstation's "
                                "findings are stored; nothing was stored");
                return;
            }
        } catch (const CDBException& e) {
            zave::log::Warning("the findings of study " + std::to_string(m_StudyId) +
                               " cannot be read: " + e.m_strError.toStdString());
        } catch (const std::exception& e) {
            TellNotWritten(workingCopy, e.what());
            return;
        }
    }
    const auto blankForm = [this](const SideFiles& theirs) { return IsBlankFindings(theirs); };
    const TSideStore stored =
        StoreStudySideKind(m_Database, m_StudyId, mark, m_Held.KnownVersions(), kind, ours, versions, false, &ourDigests,
                           findings ? blankForm : std::function<bool(const SideFiles&)>());
    switch (stored.result) {
    case TSideStore::Result::Stored:
    case TSideStore::Result::Unchanged:
        inStep(stored.now, ourDigest);
        if (stored.result == TSideStore::Result::Stored && stored.by == SideStoredBy::Earlier)
            AfxMessageBox(FormatResourceString(kDatabaseOlderText, PartName(kind).c_str(), m_StudyId),
                          MB_OK | MB_ICONEXCLAMATION);
        return;
    case TSideStore::Result::TheirsChanged: {
        // Neither is lost: the database keeps theirs, which the working copy now shows, and ours
        // is kept beside it.
        std::optional<fs::path> aside;
        std::string notAside;
        try {
            aside = PlaceCopyAside(kind, workingCopy, ours);
            // Only this kind's working copy changes: the study's other working copies (the
            // findings the editor and printing read, the late-potential folder) stay as they are.
            PlaceCopy(kind, workingCopy, stored.theirs);
            inStep(stored.now, KindDigestOf(stored.theirs));
        } catch (const std::exception& e) {
            // Then the working copy still holds ours (and so may the copy kept aside): this
            // workstation shows it, and the next save asks before it writes over theirs.
            zave::log::Error("the working copy " + workingCopy.string() + " keeps this workstation's files: " + e.what());
            notAside = e.what();
        }
        const std::string where = zave::paths::WholePath(notAside.empty() ? *aside : workingCopy).string();
        zave::log::Warning("study " + std::to_string(m_StudyId) + ": another workstation's " +
                           StudySideKindName(kind).toStdString() + " are kept; this one's are in " + where);
        std::string text;
        if (stored.by == SideStoredBy::Apart) {
            text = FormatResourceString(kCopyApartText, PartName(kind).c_str(), m_StudyId, StudyNamed(m_StudyId).c_str());
        } else if (findings) {
            // Stored there before the editor opened here, while this copy held changes of its own,
            // or while it was open.
            const bool before = m_FindingsAtEditorOpen && stored.now.made == *m_FindingsAtEditorOpen;
            text = FormatResourceString(before ? kFindingsTheirsBeforeEditorText : kFindingsTheirsKeptText, m_StudyId);
        } else {
            text = FormatResourceString(kLatePotentialsTheirsKeptText, m_StudyId);
        }
        if (!notAside.empty())
            text += "\n\n" + FormatResourceString(kCopyNotKeptAsideText, notAside.c_str(), where.c_str());
        else if (findings)
            text += " " + FormatResourceString(kFindingsReportShowsTheirsText) + "\n\n" +
                    FormatResourceString(kFindingsOursKeptInText, where.c_str());
        else
            text += " " + FormatResourceString(kOursKeptInText, where.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    case TSideStore::Result::NotOurs: {
        // The study's next save stores it anew, with these files; where the database records that
        // it was deleted on purpose, that is why, and that save asks first.
        SetStudyChanged(TRUE);
        std::string why = FormatResourceString(kStoredAsNewStudyText, m_StudyId) + " " +
                          FormatResourceString(kStoredAnewWithThemText);
        if (const std::optional<TStudyDeletion> deletion = RecordedDeletion()) {
            m_Held.Meet({HeldStudy::Standing::Deleted, std::nullopt, 0, deletion});
            why = DeletedStudyText(*deletion, false);
        }
        AfxMessageBox(FormatResourceString(findings ? kFindingsNotOursText : kLatePotentialsNotOursText, m_StudyId) +
                          " " + why,
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    case TSideStore::Result::Failed:
        // Closing the study asks before they are lost; its next save stores them (a copy not in
        // step is taken by the save as changed here).
        m_SideCopy.try_emplace(kind, QString());
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(findings ? kFindingsNotStoredText : kLatePotentialsNotStoredText,
                                           stored.error.toStdString().c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
}
