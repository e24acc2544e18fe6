/*
 * Writes and reads a study as one stream of a compound file: magic and version, header, lead
 * protocols, tags, bookmarks, monitoring protocol, store zones, the frames of every zone, then an
 * embedded item count. WriteStudyFile and ReadStudyFile wrap the stream in a ContentsStream and a
 * CArchive, and the body functions lay out the fields. Reading checks what it parses. Unusable
 * display values are replaced and noted in the contents' repairs, while structural damage throws
 * StudyFileError. The frames are skipped rather than loaded, and progress is reported chunk by
 * chunk, as it is on writing.
 */
#include "zave/document/study_file.h"

#include "zave/signal/lead_protocols_file.h"
#include "zave/log.h"
#include "zave/storage.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zave::study_file {

// Frames go out as the raw bytes of the SHORT buffer, so the file's byte order is the host's; the
// build accepts only little-endian hosts.
static_assert(std::endian::native == std::endian::little, "frames are written as they lie in memory");

namespace {

// A stream of the compound file as the archive's byte stream.
class ContentsStream : public ByteStream {
public:
    explicit ContentsStream(storage::Stream& stream) : stream_(stream) {}
    std::size_t Read(void* data, std::size_t size) override { return stream_.Read(data, size); }
    void Write(const void* data, std::size_t size) override { stream_.Write(data, size); }
    // This is the number of bytes between the stream's position and its end.
    std::optional<std::uint64_t> RemainingSize() const override { return stream_.Size() - stream_.Tell(); }

private:
    storage::Stream& stream_;
};

template <class T>
void WriteObjects(CArchive& ar, const std::vector<std::shared_ptr<T>>& objects)
{
    ar.WriteCount(objects.size());
    for (const auto& object : objects)
        ar.WriteObject(object.get());
}

// The offset in the message is the archive position when the fault was found.
[[noreturn]] void Damaged(const std::string& what, const CArchive& ar)
{
    throw StudyFileError("The study file is damaged: " + what + " (at byte " + std::to_string(ar.Offset()) + ").");
}

// A value read that could not be used and was replaced: noted in the contents and the log.
void Repaired(StudyContents& c, const std::string& what, const CArchive& ar)
{
    std::string note = "The study file holds " + what + " (at byte " + std::to_string(ar.Offset()) +
                       "); the default is used instead.";
    zave::log::Warning(note);
    c.repairs.push_back(std::move(note));
}

template <class T>
std::vector<std::shared_ptr<T>> ReadObjects(CArchive& ar, const char* what)
{
    std::vector<std::shared_ptr<T>> objects;
    // Any null entry in what the array read yields throws here, so callers may dereference every
    // element.
    SerializeArray(ar, objects);
    for (const auto& object : objects)
        if (!object)
            Damaged(std::string("an empty entry among the ") + what, ar);
    return objects;
}

void WriteSignal(CArchive& ar, const StudyWriteSource& source)
{
    std::uint64_t written = 0;
    std::vector<SHORT> buffer;
    for (const CStoreZone& zone : source.zones) {
        // Each zone is written from its start up to, but not including, its end, in chunks of at
        // most kChunkFrames frames.
        for (DWORD first = zone.GetStart(); first < zone.GetEnd();) {
            const DWORD count = std::min<DWORD>(kChunkFrames, zone.GetEnd() - first);
            // Taken and given back per chunk, so a long study is never held twice.
            buffer.assign(std::size_t(count) * kWordsPerFrame, 0);
            // A missing frame callback, or one that returns false, aborts the save and names the
            // frame range it could not get.
            if (!source.frames || !source.frames(first, count, buffer.data()))
                throw StudyFileError("The recording has no frames from " + std::to_string(first) + " to " +
                                     std::to_string(first + count) + ".");
            ar.Write(buffer.data(), buffer.size() * sizeof(SHORT));
            std::vector<SHORT>().swap(buffer);
            first += count;
            written += count;
            // Progress gets the frames written so far across all zones, not within the current
            // zone.
            if (source.progress)
                source.progress(written);
        }
    }
}

}  // namespace

std::uint64_t TotalFrames(const std::vector<CStoreZone>& zones)
{
    std::uint64_t frames = 0;
    for (const CStoreZone& zone : zones)
        frames += zone.GetEnd() - zone.GetStart();
    return frames;
}

void WriteStudyBody(CArchive& ar, const StudyWriteSource& source)
{
    // These checks run before any byte is written, so a refused save leaves the archive untouched.
    for (const CStoreZone& zone : source.zones)
        if (zone.IsOpen())
            throw StudyFileError("A store zone is still being recorded.");
    const std::uint64_t signalBytes = TotalFrames(source.zones) * kFrameBytes;
    // The header holds the signal size as a DWORD, so zones totalling more than 4294967295 bytes
    // of frames are refused.
    if (signalBytes > std::numeric_limits<DWORD>::max())
        throw StudyFileError("The store zones are too long for one study file.");
    if (!source.monitoring)
        throw std::logic_error("a study file needs the monitoring channel protocol");

    const StudyHeader& h = source.header;
    // This field order must match ReadStudyArchive and ReadStudyBody, which read the magic and
    // version and then these header fields in the same order.
    ar << kMagic << kVersion;
    ar << h.patientName << h.attendantName << h.speedEntry << h.gainEntry << h.leadListIndex
       << h.currentPosition << DWORD(signalBytes) << h.interpretation;
    // Copied so that the const source can be passed as a modifiable array.
    LeadProtocolArray protocols = source.leadProtocols;
    zave::scan::SerializeLeadProtocols(ar, protocols);
    WriteObjects(ar, source.captures);
    WriteObjects(ar, source.bookmarks);
    source.monitoring->Serialize(ar);
    // Written as a count followed by the objects, the form WriteObjects uses for the tags and
    // bookmarks.
    ar.WriteCount(source.zones.size());
    for (const CStoreZone& zone : source.zones)
        ar.WriteObject(&zone);
    WriteSignal(ar, source);
}

void WriteStudyArchive(CArchive& ar, const StudyWriteSource& source)
{
    WriteStudyBody(ar, source);
    // Always zero on writing; ReadStudyArchive reads it back into itemCount.
    ar << DWORD(0);  // embedded items
}

void ReadStudyBody(CArchive& ar, StudyContents& c, const ReadProgressSink& progress)
{
    // Marks the body as present for callers that read it directly, without ReadStudyArchive.
    c.hasBody = true;
    StudyHeader& h = c.header;
    DWORD signalBytes = 0;
    ar >> h.patientName >> h.attendantName >> h.speedEntry >> h.gainEntry >> h.leadListIndex >>
        h.currentPosition >> signalBytes >> h.interpretation;
    // Display values out of range are the file's only fault the signal does not share: they
    // take their defaults, so the recording still opens. The speed and the gain are divided by.
    const StudyHeader defaults;
    // Zero, and any value above 0x7FFF (the largest positive short), is replaced with the
    // StudyHeader default.
    if (h.speedEntry == 0 || h.speedEntry > 0x7FFF) {
        Repaired(c, "a paper speed of " + std::to_string(h.speedEntry), ar);
        h.speedEntry = defaults.speedEntry;
    }
    if (h.gainEntry == 0 || h.gainEntry > 0x7FFF) {
        Repaired(c, "a gain of " + std::to_string(h.gainEntry), ar);
        h.gainEntry = defaults.gainEntry;
    }
    zave::scan::SerializeLeadProtocols(ar, c.leadProtocols);
    // The index picks a lead protocol.
    if (h.leadListIndex >= std::max<std::size_t>(1, c.leadProtocols.size())) {
        Repaired(c, "lead list " + std::to_string(h.leadListIndex) + " of " + std::to_string(c.leadProtocols.size()),
                 ar);
        h.leadListIndex = defaults.leadListIndex;
    }
    c.captures = ReadObjects<CCapture>(ar, "tags");
    c.bookmarks = ReadObjects<CBookMark>(ar, "bookmarks");
    // A bookmark kind above 2 is not repaired: the whole read fails.
    for (const auto& bookmark : c.bookmarks)
        if (bookmark->GetKind() > 2)
            Damaged("a bookmark of kind " + std::to_string(bookmark->GetKind()), ar);
    c.monitoring = std::make_shared<CGlobalProtocol>();
    c.monitoring->Serialize(ar);
    for (const auto& zone : ReadObjects<CStoreZone>(ar, "store zones")) {
        // A zone read back must be closed and not reversed, because the frame count skipped below
        // is derived from the zones.
        if (zone->IsOpen() || zone->GetEnd() < zone->GetStart())
            Damaged("a store zone from " + std::to_string(zone->GetStart()) + " to " +
                        std::to_string(zone->GetEnd()),
                    ar);
        c.zones.push_back(*zone);
    }
    // The frames belong to the database's copy of the study: they are passed over.
    // The zones say how many frames follow; a size field that disagrees is noted and passed
    // over (a file cut short still fails in the skip).
    const std::uint64_t totalFrames = TotalFrames(c.zones);
    const std::uint64_t frameBytes = totalFrames * kFrameBytes;
    if (frameBytes != signalBytes)
        Repaired(c, "the signal size " + std::to_string(signalBytes) + " does not match the store zones' " +
                        std::to_string(frameBytes),
                 ar);
    // Passed over in the chunks the writer uses, so the progress moves as it does on saving.
    if (progress)
        progress(0, totalFrames);
    // With no frames, only progress(0, 0) is called. With two and a half chunks of frames,
    // progress is called at 0, one chunk, two chunks, and then totalFrames.
    for (std::uint64_t done = 0; done < totalFrames;) {
        const std::uint64_t chunk = std::min<std::uint64_t>(totalFrames - done, kChunkFrames);
        ar.Skip(chunk * kFrameBytes);
        done += chunk;
        if (progress)
            progress(done, totalFrames);
    }
}

StudyContents ReadStudyArchive(CArchive& ar, const ReadProgressSink& progress)
{
    StudyContents c;
    // A file without the magic, or of another version, has no body, and only its item count is
    // read next.
    const std::string magic = ar.ReadString();
    if (magic == kMagic) {
        std::int32_t version = 0;
        ar >> version;
        c.hasBody = version == kVersion;
    }
    if (c.hasBody)
        ReadStudyBody(ar, c, progress);
    // The count is read right after the body, or right after the magic (and version) when no body
    // was read.
    ar >> c.itemCount;
    return c;
}

void WriteStudyFile(const std::filesystem::path& file, const StudyWriteSource& source)
{
    // The archive, then the stream, are closed before the commit; an exception before that point
    // leaves the file uncommitted.
    storage::CompoundFile compound = storage::CompoundFile::Create(file);
    storage::Stream stream = compound.Root().CreateStream(kContentsStream);
    ContentsStream bytes(stream);
    CArchive ar(bytes, CArchive::store);
    WriteStudyArchive(ar, source);
    ar.Close();
    stream.Close();
    compound.Commit();
}

StudyContents ReadStudyFile(const std::filesystem::path& file, const ReadProgressSink& progress)
{
    // Nothing is committed on reading; the archive, stream and file go out of scope once the
    // contents are returned.
    storage::CompoundFile compound = storage::CompoundFile::Open(file);
    storage::Stream stream = compound.Root().OpenStream(kContentsStream);
    ContentsStream bytes(stream);
    CArchive ar(bytes, CArchive::load);
    return ReadStudyArchive(ar, progress);
}

}  // namespace zave::study_file
