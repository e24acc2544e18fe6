/*
 * Implements compound files on libgsf's MS-OLE reader and writer. A CompoundFile holds a shared
 * FileState, and every Stream or Storage handle holds its own Node that points at the same
 * FileState, so handles can outlive the CompoundFile object but check the state's closed flag on
 * each use. When reading, each Node owns a libgsf input opened by name from its parent. When
 * writing, FileState keeps a flat list of entries (entry 0 is the root, each storage lists its
 * children's indices) with at most one stream open, and Release either commits the whole list or
 * marks the output failed so nothing replaces the file on disk. GLib messages that libgsf raises
 * during a call are captured per thread and turned into errors.
 */
#include "zave/storage.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

namespace zave::storage {

namespace {

// libgsf reports much of the damage it meets in a file only as a GLib warning or a failed
// check, and then skips the damaged part (a directory entry and its siblings, for one).
// While one of our calls runs, such messages are collected for the calling thread and turned
// into errors; outside our calls they go to GLib's default handler.
thread_local std::string* t_complaint = nullptr;

// Only the first message of a capture is kept, so the error names the earliest complaint; later
// ones in the same call are dropped rather than sent to the default handler.
void OnGsfMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (t_complaint) {
        if (t_complaint->empty())
            *t_complaint = message ? message : "libgsf complained";
        return;
    }
    g_log_default_handler(domain, level, message, nullptr);
}

// A capture scope that saves the previous target and restores it on exit, so nested scopes work:
// messages raised inside CloseOpenStream's scope reach only its text, not the text of Release's
// enclosing scope.
class GsfComplaints {
public:
    GsfComplaints() : previous_(t_complaint) { t_complaint = &text_; }
    ~GsfComplaints() { t_complaint = previous_; }
    GsfComplaints(const GsfComplaints&) = delete;
    GsfComplaints& operator=(const GsfComplaints&) = delete;
    const std::string& Text() const { return text_; }
    bool Any() const { return !text_.empty(); }

private:
    std::string text_;
    std::string* previous_;
};

// Create and Open call this before any libgsf use; call_once makes the initialisation and the
// handler setup happen once even when threads race.
void EnsureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, OnGsfMessage, nullptr);
    });
}

// Gives a readable text for a possibly null GError or message.
std::string Describe(const GError* error)
{
    return error && error->message ? error->message : "unknown error";
}

// Frees the GError on every way out of Create or Open, including the throws.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

// The format's own ordering rule: names compare by their upper-case form.
std::string Folded(std::string_view name)
{
    // The explicit length lets a string_view that is not null-terminated be folded; for example
    // "contents" and "Contents" both become "CONTENTS", so CreateChild refuses the second.
    gchar* upper = g_utf8_strup(name.data(), static_cast<gssize>(name.size()));
    std::string result(upper);
    g_free(upper);
    return result;
}

// Validity is checked before the UTF-16 conversion, which needs valid UTF-8. Length counts UTF-16
// units, so 31 ASCII characters pass and 32 fail, and a character outside the Basic Multilingual
// Plane counts as two.
void CheckName(std::string_view name)
{
    const std::string shown = "\"" + std::string(name) + "\"";
    if (name.empty())
        throw Error("A compound-file entry needs a name");
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        throw Error("The compound-file entry name " + shown + " is not valid UTF-8");
    if (name.find_first_of("/\\:!") != std::string_view::npos)
        throw Error("The compound-file entry name " + shown + " holds a character the format forbids (/ \\ : !)");
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(name.data(), static_cast<glong>(name.size()), nullptr, &units, nullptr);
    g_free(utf16);
    if (static_cast<std::size_t>(units) > kMaxNameLength)
        throw Error("The compound-file entry name " + shown + " is longer than 31 characters");
}

}  // namespace

namespace detail {

// One entry of a file being written: its libgsf output and what Entries() reports.
struct OutEntry {
    // name is what Entries() reports; folded serves only for the duplicate check; children are
    // indices into FileState::entries in creation order; output is released in Release.
    std::string name;
    std::string folded;
    EntryKind kind = EntryKind::Storage;
    GsfOutput* output = nullptr;  // owned reference
    std::vector<std::size_t> children;
};

// Shared by the CompoundFile and every Node; writing decides which half of the fields is in use.
struct FileState {
    bool writing = false;
    bool closed = false;
    std::filesystem::path path;

    // Reading.
    GsfInfile* inRoot = nullptr;

    // Writing: entry 0 is the root; entries are closed in reverse order at commit, children
    // before their storages.
    GsfOutput* sink = nullptr;
    std::vector<OutEntry> entries;
    // Index of the stream still being written; while set, CreateChild refuses another stream.
    std::optional<std::size_t> openStream;
    // Only the first such failure is kept, and Release reports it ahead of any later error.
    std::string deferredError;  // a failure met where no exception may leave (a destructor)

    // Runs when the last holder (the CompoundFile or any Node) lets go; Release is a no-op if the
    // file was already committed or closed.
    ~FileState() { Release(false); }

    // Every handle operation goes through here, so use after Commit or Close throws.
    void CheckOpen() const
    {
        if (closed)
            throw Error("The compound file " + path.string() + " is already closed");
    }

    // Returns empty when the underlying file output has no error set.
    std::string SinkError() const
    {
        const GError* error = sink ? gsf_output_error(sink) : nullptr;
        return error ? Describe(error) : std::string();
    }

    // Closes the stream being written; returns what went wrong, if anything.
    std::string CloseOpenStream()
    {
        // openStream is cleared before closing, so a failed close is not retried and new streams
        // may be created afterwards. The error taken is the sink's first, then the stream's own if
        // the close returned false, then any captured complaint.
        if (!openStream)
            return {};
        GsfOutput* output = entries[*openStream].output;
        openStream.reset();
        GsfComplaints complaints;
        const bool ok = gsf_output_close(output);
        std::string error = SinkError();
        if (error.empty() && !ok)
            error = Describe(gsf_output_error(output));
        if (error.empty())
            error = complaints.Text();
        return error;
    }

    // Writes the directory (commit) or throws the written data away. Never throws.
    std::string Release(bool commit)
    {
        // A second call returns an empty string, so Close or the destructor after a Commit does
        // nothing.
        if (closed)
            return {};
        closed = true;
        std::string error;
        if (writing) {
            GsfComplaints complaints;
            const std::string streamError = CloseOpenStream();
            // A failure noted by a Node destructor wins over the one from closing the last stream.
            error = !deferredError.empty() ? deferredError : streamError;
            commit = commit && error.empty();
            // An error on the sink makes libgsf remove its temporary file instead of
            // renaming it over the target.
            if (!commit && !gsf_output_error(sink))
                gsf_output_set_error(sink, 0, "discarded");
            // Each child is appended after its parent, so its index is larger; closing in reverse
            // order closes children before their storages and the root, entry 0, last. Closing the
            // root closes the sink, which renames or removes the temporary file.
            for (std::size_t i = entries.size(); i-- > 0;) {
                // Streams ended earlier are already closed and are skipped.
                if (!gsf_output_is_closed(entries[i].output))
                    gsf_output_close(entries[i].output);  // the root (entry 0) closes the sink
            }
            // The error is read again after the root is closed, because the final write and rename
            // happen there.
            if (commit)
                error = !SinkError().empty() ? SinkError() : complaints.Text();
            for (auto& entry : entries)
                g_object_unref(entry.output);
            entries.clear();
            g_object_unref(sink);
            sink = nullptr;
        } else if (inRoot) {
            g_object_unref(inRoot);
            inRoot = nullptr;
        }
        // When discarding, this may still carry the stream or deferred error; Close and the
        // destructors ignore it.
        return error;
    }
};

// One Node per handle; two handles to the same entry get separate Nodes. Reading uses input;
// writing uses entry.
struct Node {
    std::shared_ptr<FileState> file;
    std::string name;
    EntryKind kind = EntryKind::Storage;
    bool closed = false;
    // Reading: the libgsf input (a GsfInfile for a storage), owned.
    GsfInput* input = nullptr;
    // Writing: the index of the entry in the file.
    std::size_t entry = 0;

    // A destructor must not throw, so a failure to close this node's stream is noted in
    // deferredError for Commit to report.
    ~Node() { Close(false); }

    void CheckOpen() const
    {
        file->CheckOpen();
        if (closed)
            throw Error("The compound-file entry \"" + name + "\" is already closed");
    }

    // Closing a stream being written may fail; a destructor only notes it for the commit.
    void Close(bool mayThrow)
    {
        // Idempotent.
        if (closed)
            return;
        closed = true;
        if (input) {
            g_object_unref(input);
            input = nullptr;
        }
        // Only the node whose entry is the open stream closes it. The file->closed test keeps a
        // Node that outlives Release from touching the entries list Release emptied.
        if (file->writing && !file->closed && kind == EntryKind::Stream && file->openStream == entry) {
            std::string error = file->CloseOpenStream();
            if (!error.empty()) {
                error = "Cannot write the stream \"" + name + "\" of " + file->path.string() + ": " + error;
                if (mayThrow)
                    throw Error(error);
                if (file->deferredError.empty())
                    file->deferredError = error;
            }
        }
    }

    std::string Where() const { return "\"" + name + "\" in " + file->path.string(); }
};

}  // namespace detail

using detail::FileState;
using detail::Node;

namespace {

// The code treats an input as a storage when it is an infile whose child count is 0 or more; a
// negative count makes it a stream.
bool IsStorageInput(GsfInput* input)
{
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// Opens the child `name` of a storage being read, or throws.
GsfInput* OpenChild(const Node& parent, std::string_view name)
{
    parent.CheckOpen();
    if (parent.file->writing)
        throw Error("The compound file " + parent.file->path.string() + " is being written, not read");
    GsfInfile* storage = GSF_INFILE(parent.input);
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(storage, i);
        if (!childName || name != childName)
            continue;
        GsfComplaints complaints;
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (child && complaints.Any()) {
            g_object_unref(child);
            child = nullptr;
        }
        if (!child)
            throw Error("The compound file " + parent.file->path.string() + " is damaged: cannot read \"" +
                        std::string(name) + "\"");
        return child;
    }
    throw Error("There is no \"" + std::string(name) + "\" in " + parent.Where());
}

// Used by Write and CreateChild; reading handles throw here.
void CheckWritable(const Node& node)
{
    node.CheckOpen();
    if (!node.file->writing)
        throw Error("The compound file " + node.file->path.string() + " was opened for reading");
}

}  // namespace

// ---- Stream ----

Stream::Stream() = default;
Stream::~Stream() = default;
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::Stream(std::shared_ptr<Node> node) : node_(std::move(node)) {}

// The count is clamped to what remains: with 100 bytes left and 4096 asked it reads 100, and the
// next call returns 0 without touching libgsf. Complaints during the read make it an error even
// when libgsf reports success.
std::size_t Stream::Read(void* buffer, std::size_t count)
{
    if (!node_)
        throw Error("Read from a stream that was never opened");
    node_->CheckOpen();
    if (node_->file->writing)
        throw Error("The stream " + node_->Where() + " is being written, not read");
    const gsf_off_t remaining = gsf_input_remaining(node_->input);
    const std::size_t n = remaining <= 0 ? 0
                          : static_cast<std::uint64_t>(remaining) < count ? static_cast<std::size_t>(remaining)
                                                                          : count;
    if (n == 0)
        return 0;
    GsfComplaints complaints;
    if (!gsf_input_read(node_->input, n, static_cast<guint8*>(buffer)) || complaints.Any())
        throw Error("The compound file " + node_->file->path.string() + " is damaged: cannot read the stream \"" +
                    node_->name + "\"");
    return n;
}

// After the checks, a zero count returns without touching libgsf. Error precedence matches
// CloseOpenStream: the sink's error, then the stream's, then complaints.
void Stream::Write(const void* bytes, std::size_t count)
{
    if (!node_)
        throw Error("Write to a stream that was never created");
    CheckWritable(*node_);
    if (count == 0)
        return;
    FileState& file = *node_->file;
    GsfComplaints complaints;
    const bool ok = gsf_output_write(file.entries[node_->entry].output, count, static_cast<const guint8*>(bytes));
    std::string error = file.SinkError();
    if (error.empty() && !ok)
        error = Describe(gsf_output_error(file.entries[node_->entry].output));
    if (error.empty())
        error = complaints.Text();
    if (!error.empty())
        throw Error("Cannot write the stream " + node_->Where() + ": " + error);
}

// Returns the position after the move; for example Seek(-4, SeekOrigin::End) on a 10-byte stream
// returns 6.
std::uint64_t Stream::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (!node_)
        throw Error("Seek in a stream that was never opened");
    node_->CheckOpen();
    if (node_->file->writing)
        throw Error("The stream " + node_->Where() + " is written front to back and cannot seek");
    const GSeekType whence = origin == SeekOrigin::Begin     ? G_SEEK_SET
                             : origin == SeekOrigin::Current ? G_SEEK_CUR
                                                             : G_SEEK_END;
    GsfComplaints complaints;
    if (gsf_input_seek(node_->input, offset, whence) || complaints.Any())  // TRUE means it failed
        throw Error("Cannot seek to " + std::to_string(offset) + " in the stream " + node_->Where());
    return static_cast<std::uint64_t>(gsf_input_tell(node_->input));
}

// An empty handle gives 0 instead of throwing; for a stream being written this is the count of
// bytes appended so far.
std::uint64_t Stream::Tell() const
{
    if (!node_)
        return 0;
    node_->CheckOpen();
    if (node_->file->writing)
        return static_cast<std::uint64_t>(gsf_output_tell(node_->file->entries[node_->entry].output));
    return static_cast<std::uint64_t>(gsf_input_tell(node_->input));
}

// While writing, the size is what has been written so far.
std::uint64_t Stream::Size() const
{
    if (!node_)
        return 0;
    node_->CheckOpen();
    if (node_->file->writing)
        return static_cast<std::uint64_t>(gsf_output_size(node_->file->entries[node_->entry].output));
    return static_cast<std::uint64_t>(gsf_input_size(node_->input));
}

// May throw when ending the written stream fails; an empty handle does nothing.
void Stream::Close()
{
    if (node_)
        node_->Close(true);
}

// Also false once the file has been committed or closed.
bool Stream::IsOpen() const
{
    return node_ && !node_->closed && !node_->file->closed;
}

// The static empty string lets an empty handle still return a reference.
const std::string& Stream::Name() const
{
    static const std::string none;
    return node_ ? node_->name : none;
}

// ---- Storage ----

Storage::Storage() = default;
Storage::~Storage() = default;
Storage::Storage(Storage&&) noexcept = default;
Storage& Storage::operator=(Storage&&) noexcept = default;
Storage::Storage(std::shared_ptr<Node> node) : node_(std::move(node)) {}

// For a created file the list comes from the recorded children. For an opened file each child is
// opened to learn its kind and size, then released; one damaged entry makes the whole listing
// throw.
std::vector<Entry> Storage::Entries() const
{
    if (!node_)
        throw Error("Storage was never opened");
    node_->CheckOpen();
    std::vector<Entry> result;
    FileState& file = *node_->file;
    if (file.writing) {
        for (std::size_t index : file.entries[node_->entry].children) {
            const auto& child = file.entries[index];
            const std::uint64_t size =
                child.kind == EntryKind::Stream ? static_cast<std::uint64_t>(gsf_output_size(child.output)) : 0;
            result.push_back({child.name, child.kind, size});
        }
        return result;
    }
    GsfInfile* storage = GSF_INFILE(node_->input);
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GsfComplaints complaints;
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (!name || !child || complaints.Any()) {
            if (child)
                g_object_unref(child);
            throw Error("The compound file " + file.path.string() + " is damaged: cannot read entry " +
                        std::to_string(i) + " of " + node_->Where());
        }
        Entry entry{name, EntryKind::Stream, static_cast<std::uint64_t>(gsf_input_size(child))};
        if (IsStorageInput(child)) {
            entry.kind = EntryKind::Storage;
            entry.size = 0;
        }
        g_object_unref(child);
        result.push_back(std::move(entry));
    }
    return result;
}

// Exact, case-sensitive match over a fresh listing, so a damaged sibling makes Find throw too.
std::optional<Entry> Storage::Find(std::string_view name) const
{
    for (auto& entry : Entries()) {
        if (entry.name == name)
            return std::move(entry);
    }
    return std::nullopt;
}

namespace {

// On a kind mismatch the child is released before throwing; otherwise the new Node takes ownership
// of it.
std::shared_ptr<Node> OpenChildNode(const std::shared_ptr<Node>& parent, std::string_view name, EntryKind kind)
{
    if (!parent)
        throw Error("Storage was never opened");
    GsfInput* child = OpenChild(*parent, name);
    const EntryKind found = IsStorageInput(child) ? EntryKind::Storage : EntryKind::Stream;
    if (found != kind) {
        g_object_unref(child);
        throw Error("\"" + std::string(name) + "\" in " + parent->file->path.string() +
                    (kind == EntryKind::Stream ? " is a storage, not a stream" : " is a stream, not a storage"));
    }
    auto node = std::make_shared<Node>();
    node->file = parent->file;
    node->name = name;
    node->kind = kind;
    node->input = child;
    return node;
}

}  // namespace

Stream Storage::OpenStream(std::string_view name) const
{
    return Stream(OpenChildNode(node_, name, EntryKind::Stream));
}

Storage Storage::OpenStorage(std::string_view name) const
{
    return Storage(OpenChildNode(node_, name, EntryKind::Storage));
}

namespace {

// Every check (handle, name, duplicate, open stream) runs before libgsf is touched, so a refused
// call leaves the file unchanged. Duplicates compare folded forms, so "Contents" after "contents"
// throws. Storages may be created while a stream is open; only a second stream is refused.
std::shared_ptr<Node> CreateChild(const std::shared_ptr<Node>& parent, std::string_view name, EntryKind kind)
{
    if (!parent)
        throw Error("Storage was never created");
    CheckWritable(*parent);
    CheckName(name);
    FileState& file = *parent->file;
    const std::string folded = Folded(name);
    for (std::size_t index : file.entries[parent->entry].children) {
        if (file.entries[index].folded == folded)
            throw Error("\"" + std::string(name) + "\" is already used in " + parent->Where());
    }
    if (kind == EntryKind::Stream && file.openStream)
        throw Error("Cannot create the stream \"" + std::string(name) + "\" while \"" +
                    file.entries[*file.openStream].name + "\" of " + file.path.string() + " is still being written");

    // The parent's entry is a storage, whose output was made as an outfile.
    GsfOutfile* outfile = GSF_OUTFILE(file.entries[parent->entry].output);
    GsfComplaints complaints;
    GsfOutput* output = gsf_outfile_new_child(outfile, std::string(name).c_str(), kind == EntryKind::Storage);
    if (!output || complaints.Any()) {
        if (output)
            g_object_unref(output);
        throw Error("Cannot create \"" + std::string(name) + "\" in " + parent->Where() + ": " + complaints.Text());
    }
    // The new index is the largest so far, which Release's reverse closing order relies on.
    const std::size_t index = file.entries.size();
    file.entries.push_back({std::string(name), folded, kind, output, {}});
    file.entries[parent->entry].children.push_back(index);
    // The new stream is now the one being written.
    if (kind == EntryKind::Stream)
        file.openStream = index;

    auto node = std::make_shared<Node>();
    node->file = parent->file;
    node->name = name;
    node->kind = kind;
    node->entry = index;
    return node;
}

}  // namespace

Stream Storage::CreateStream(std::string_view name)
{
    return Stream(CreateChild(node_, name, EntryKind::Stream));
}

Storage Storage::CreateStorage(std::string_view name)
{
    return Storage(CreateChild(node_, name, EntryKind::Storage));
}

bool Storage::IsOpen() const
{
    return node_ && !node_->closed && !node_->file->closed;
}

const std::string& Storage::Name() const
{
    static const std::string none;
    return node_ ? node_->name : none;
}

// ---- CompoundFile ----

CompoundFile::CompoundFile() = default;
// An uncommitted created file is discarded here; handles still holding the state then throw on
// use.
CompoundFile::~CompoundFile()
{
    if (file_)
        file_->Release(false);
}
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
// The file held before is released, and so discarded if uncommitted, before the other is taken.
CompoundFile& CompoundFile::operator=(CompoundFile&& other) noexcept
{
    if (this != &other) {
        if (file_)
            file_->Release(false);
        file_ = std::move(other.file_);
    }
    return *this;
}

// If the compound layer cannot be started, the output is marked failed before closing so its
// temporary file is removed rather than put in place.
CompoundFile CompoundFile::Create(const std::filesystem::path& path)
{
    EnsureGsf();
    ErrorHolder error;
    // libgsf writes a temporary file beside the target and renames it at the end.
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error.error);
    if (!sink)
        throw Error("Cannot create the file " + path.string() + ": " + Describe(error.error));
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    if (!root) {
        gsf_output_set_error(sink, 0, "discarded");
        gsf_output_close(sink);
        g_object_unref(sink);
        throw Error("Cannot start the compound file " + path.string());
    }
    CompoundFile result;
    result.file_ = std::make_shared<FileState>();
    result.file_->writing = true;
    result.file_->path = path;
    result.file_->sink = sink;
    // The root is entry 0, which matches the default entry of the Node that Root() makes.
    result.file_->entries.push_back({"Root Entry", Folded("Root Entry"), EntryKind::Storage, GSF_OUTPUT(root), {}});
    return result;
}

// Our reference to the source is dropped right after the reader is made; from then on the root is
// the only handle kept.
CompoundFile CompoundFile::Open(const std::filesystem::path& path)
{
    EnsureGsf();
    ErrorHolder error;
    GsfInput* source = gsf_input_stdio_new(path.c_str(), &error.error);
    if (!source)
        throw Error("Cannot open the file " + path.string() + ": " + Describe(error.error));
    GsfComplaints complaints;
    GsfInfile* root = gsf_infile_msole_new(source, &error.error);
    g_object_unref(source);
    // A root that opened with complaints counts as damaged.
    if (root && complaints.Any()) {
        g_object_unref(root);
        throw Error("The compound file " + path.string() + " is damaged (" + complaints.Text() + ")");
    }
    if (!root)
        throw Error("The file " + path.string() + " is not a compound file or is damaged (" +
                    Describe(error.error) + ")");
    CompoundFile result;
    result.file_ = std::make_shared<FileState>();
    result.file_->path = path;
    result.file_->inRoot = root;
    return result;
}

// Each call gives a new Node. For reading, it takes its own reference to the root input, so
// releasing the Node leaves FileState's reference intact.
Storage CompoundFile::Root() const
{
    if (!file_)
        throw Error("No compound file is open");
    file_->CheckOpen();
    auto node = std::make_shared<Node>();
    node->file = file_;
    node->name = "Root Entry";
    node->kind = EntryKind::Storage;
    if (!file_->writing)
        node->input = GSF_INPUT(g_object_ref(file_->inRoot));
    return Storage(std::move(node));
}

bool CompoundFile::IsWriting() const
{
    return file_ && file_->writing;
}

// Release runs once whatever the result, so after a failed Commit the file is closed, the old file
// stays, and a retry throws as already closed.
void CompoundFile::Commit()
{
    if (!file_)
        throw Error("No compound file is open");
    file_->CheckOpen();
    if (!file_->writing)
        throw Error("The compound file " + file_->path.string() + " was opened for reading");
    const std::string error = file_->Release(true);
    if (!error.empty())
        throw Error("Cannot write the compound file " + file_->path.string() + ": " + error);
}

// Any error from discarding is dropped.
void CompoundFile::Close()
{
    if (file_)
        file_->Release(false);
}

}  // namespace zave::storage
