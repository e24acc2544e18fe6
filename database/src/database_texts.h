#pragma once
// Texts of the database layer that reach the user (the failure of the start-up check, the
// signal blocks that could not be moved, the report editor's library), from the string table
// of the user's language. Each is a printf template; a text argument goes in as UTF-8.

#include <zave/core/helpers.h>

#include <QString>

#include <string>

namespace dbtext {

inline constexpr unsigned kNotOpen = 4480;
inline constexpr unsigned kInsideTransaction = 4481;
inline constexpr unsigned kVersionUnreadable = 4482;       // %s why
inline constexpr unsigned kStepFailed = 4483;              // %d step, %s its name, %s why
inline constexpr unsigned kViewsFailed = 4484;             // %s why
inline constexpr unsigned kBlocksKept = 4485;              // %d blocks, %s one line each
inline constexpr unsigned kBlocksUnreadable = 4486;        // %s why
inline constexpr unsigned kErrorWithStatement = 4487;      // %s error, %s statement
inline constexpr unsigned kBlockKept = 4488;               // %d block, %d study, %d stage, %s why
inline constexpr unsigned kBlockTooLong = 4489;
inline constexpr unsigned kFileHasOtherContents = 4490;    // %s file
inline constexpr unsigned kSignalFileUnwritable = 4491;    // %s file, %s why
inline constexpr unsigned kFileReadBackDiffers = 4492;     // %s file
inline constexpr unsigned kLaudoLibraryNotLoaded = 4493;   // %s file
// The names of the upgrade steps 1 to 13, in order.
inline constexpr unsigned kStepNames = 4494;
// The name of upgrade step 14.
inline constexpr unsigned kDeletedStudiesStepName = 6970;
inline constexpr unsigned kTestEndStepName = 6977;
// Why a study save was not kept (shown inside the study's "not saved" message).
inline constexpr unsigned kNoFreeFileNumbers = 5414;
inline constexpr unsigned kSignalFolderNotSynced = 5415;   // %s folder
inline constexpr unsigned kSignalFileNotCreated = 5416;    // %s file, %s why
inline constexpr unsigned kSignalFramesMissing = 5417;     // %s file, %d first, %d last frame
inline constexpr unsigned kSignalFileNotWritten = 5418;    // %s file, %s why
inline constexpr unsigned kSignalFileNotSynced = 5419;     // %s file, %s why
inline constexpr unsigned kStageRowRefused = 6100;         // %d event, %s its name, %s why
inline constexpr unsigned kSignalRowRefused = 6101;        // %s file, %s why
// Failures told with what was kept of the change.
inline constexpr unsigned kStudyRowWaits = 6400;           // %s why
inline constexpr unsigned kStageRowWaits = 6401;           // %s why
inline constexpr unsigned kSignalRowWaits = 6402;          // %s why
inline constexpr unsigned kNoMemoryForSignal = 6403;
inline constexpr unsigned kSchemaNotCreated = 6405;        // %s why
inline constexpr unsigned kUnknownStudyDropped = 6406;
inline constexpr unsigned kPendingNotReplayed = 6407;      // %s why
// Why a study's signal could not be loaded.
inline constexpr unsigned kNoLengthWord = 6408;            // %s file
inline constexpr unsigned kShorterThanLengthWord = 6409;   // %s file
inline constexpr unsigned kNotTheRecordedFile = 6410;      // %s file
inline constexpr unsigned kSignalTooLong = 6411;
inline constexpr unsigned kSignalFileUnreadable = 6412;    // %s file
inline constexpr unsigned kSignalFilesNotInFolder = 6526;  // %s folder
inline constexpr unsigned kSignalNotBroughtBack = 6852;    // %s file, %s where it is kept, %s why
// Why a study's save was not kept.
inline constexpr unsigned kSignalFileNotOnDisk = 6413;     // %s file, %s why
inline constexpr unsigned kSignalFilesNotClosed = 6414;
inline constexpr unsigned kSignalFileGone = 6415;          // %s file
inline constexpr unsigned kStudyRowRefused = 6416;         // %s why
inline constexpr unsigned kStudyWithoutRow = 6417;
inline constexpr unsigned kSideDataRefused = 6700;         // %s why
inline constexpr unsigned kNumbersGivenNotRecorded = 6853;  // %s folder, %s why
inline constexpr unsigned kNumbersNotReadable = 6854;       // %s folder, %s why
inline constexpr unsigned kSignalNameGivenTwice = 6855;     // %s file, %s folder
// A server connection lost, and a commit whose answer was lost.
inline constexpr unsigned kConnectionNotReopened = 6450;   // %s why
inline constexpr unsigned kSaveOutcomeNotKnown = 6451;     // %s why; kNotKnownKept follows
inline constexpr unsigned kSaveStillNotKnown = 6452;       // %s why; kNotKnownKept follows
inline constexpr unsigned kTransactionStillOpen = 6454;
inline constexpr unsigned kTransactionForgotten = 6455;
inline constexpr unsigned kNotKnownKept = 6456;
inline constexpr unsigned kPendingNotTakenOut = 6457;  // %s why
inline constexpr unsigned kConnectionLost = 6458;
// A row another connection holds (a study's, above all) was waited for past the bound.
inline constexpr unsigned kStudyHeld = 6790;

inline QString Text(unsigned id)
{
    return QString::fromStdString(FormatResourceString(id));
}

inline QString Text(unsigned id, const QString& a)
{
    const std::string first = a.toStdString();
    return QString::fromStdString(FormatResourceString(id, first.c_str()));
}

inline QString Text(unsigned id, const QString& a, const QString& b)
{
    const std::string first = a.toStdString();
    const std::string second = b.toStdString();
    return QString::fromStdString(FormatResourceString(id, first.c_str(), second.c_str()));
}

inline QString Text(unsigned id, const QString& a, const QString& b, const QString& c)
{
    const std::string first = a.toStdString();
    const std::string second = b.toStdString();
    const std::string third = c.toStdString();
    return QString::fromStdString(FormatResourceString(id, first.c_str(), second.c_str(), third.c_str()));
}

inline QString Text(unsigned id, int n, const QString& a)
{
    const std::string first = a.toStdString();
    return QString::fromStdString(FormatResourceString(id, n, first.c_str()));
}

inline QString Text(unsigned id, int n, const QString& a, const QString& b)
{
    const std::string first = a.toStdString();
    const std::string second = b.toStdString();
    return QString::fromStdString(FormatResourceString(id, n, first.c_str(), second.c_str()));
}

inline QString Text(unsigned id, const QString& a, int n1, int n2)
{
    const std::string first = a.toStdString();
    return QString::fromStdString(FormatResourceString(id, first.c_str(), n1, n2));
}

inline QString Text(unsigned id, int n1, int n2, int n3, const QString& a)
{
    const std::string first = a.toStdString();
    return QString::fromStdString(FormatResourceString(id, n1, n2, n3, first.c_str()));
}

}  // namespace dbtext
