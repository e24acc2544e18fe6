#pragma once
// The study file: one study kept outside the database, as a compound file whose stream
// "Contents" holds the study's archive:
//   magic "3.1415285467", int version 2, patient and attendant names, WORD speed-table and
//   gain-table entries, WORD monitoring lead-list index, DWORD review position, DWORD signal
//   byte count, interpretation, the lead protocols, tags and bookmarks (object arrays), the
//   monitoring channel protocol's own fields, the store zones (object array), the raw frames of
//   every zone (32 bytes each, start to end - 1) and a DWORD count of embedded items.
// Embedded items are not supported here: the writer always counts 0 and the reader stops after
// the count. A file whose magic or version differs holds no body: only the count follows.
//
// Reading takes the whole file apart and checks it before anything uses it, so a damaged file
// changes nothing; writing builds the new file beside the old one and replaces it only when it
// is complete.

#include "zave/document/capture.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/store_zone.h"

#include "zave/wintypes.h"
#include "zave/archive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zave::study_file {

constexpr std::string_view kMagic = "3.1415285467";
constexpr std::int32_t kVersion = 2;
constexpr const char* kContentsStream = "Contents";
constexpr DWORD kWordsPerFrame = 16;
constexpr DWORD kFrameBytes = 32;
// The signal is copied through a buffer of at most this many frames.
constexpr DWORD kChunkFrames = 10000;

// A study file that cannot be read or written; the message says why.
class StudyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StudyHeader {
    std::string patientName;
    std::string attendantName;
    WORD speedEntry = 400;  // sixth entry of the paper-speed table
    WORD gainEntry = 16;    // sixth entry of the gain table
    WORD leadListIndex = 0;
    DWORD currentPosition = 0;
    std::string interpretation;
};

using CaptureArray = std::vector<std::shared_ptr<CCapture>>;
using BookMarkArray = std::vector<std::shared_ptr<CBookMark>>;

// Frames [first, first + count) of the recording, 16 words each, into `words`; false when the
// recording cannot give them.
using FrameSource = std::function<bool(DWORD first, DWORD count, SHORT* words)>;
// Frames of the signal written so far, over all zones.
using ProgressSink = std::function<void(std::uint64_t frames)>;
// Frames of the signal passed over so far while reading, of `total` (known once the store
// zones are read; the first call gives 0 frames).
using ReadProgressSink = std::function<void(std::uint64_t frames, std::uint64_t total)>;

// What a study file is written from. The zones must all be closed; the tags are written as
// given (the caller keeps only those inside a zone).
struct StudyWriteSource {
    StudyHeader header;
    LeadProtocolArray leadProtocols;
    CaptureArray captures;
    BookMarkArray bookmarks;
    CGlobalProtocol* monitoring = nullptr;
    std::vector<CStoreZone> zones;
    FrameSource frames;
    ProgressSink progress;
};

struct StudyContents {
    bool hasBody = false;  // false: the magic or the version differed
    StudyHeader header;
    LeadProtocolArray leadProtocols;
    CaptureArray captures;
    BookMarkArray bookmarks;
    std::shared_ptr<CGlobalProtocol> monitoring;  // a new protocol holding the fields read
    std::vector<CStoreZone> zones;
    DWORD itemCount = 0;
    // What was read out of range and replaced by its default, one line each (also logged).
    std::vector<std::string> repairs;
};

std::uint64_t TotalFrames(const std::vector<CStoreZone>& zones);

// Magic, version and the body (everything before the item count).
void WriteStudyBody(CArchive& ar, const StudyWriteSource& source);
// The body and an item count of 0.
void WriteStudyArchive(CArchive& ar, const StudyWriteSource& source);
// Reads and checks everything up to and including the item count; throws ArchiveError or
// StudyFileError.
StudyContents ReadStudyArchive(CArchive& ar, const ReadProgressSink& progress = {});
// The body alone, after magic and version.
void ReadStudyBody(CArchive& ar, StudyContents& contents, const ReadProgressSink& progress = {});

// The compound file. A failed write throws and leaves the old file as it was; reading throws
// storage::Error, ArchiveError or StudyFileError.
void WriteStudyFile(const std::filesystem::path& file, const StudyWriteSource& source);
StudyContents ReadStudyFile(const std::filesystem::path& file, const ReadProgressSink& progress = {});

}  // namespace zave::study_file
