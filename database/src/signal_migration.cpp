// Moving the signal blocks of DatosEstudio into signal files, one block and one transaction at
// a time, so that a block is deleted only once its file is on disk and named by its row.

#include "zave/database/signal_migration.h"

#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"
#include "database_texts.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Reads a file whole. *ok is false when the stream is left in a failed state, as when the file
// cannot be opened, so the empty result of an unopened file is not taken for an empty file.
std::string ReadWholeFile(const fs::path& path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    *ok = in.good() || in.eof();
    return bytes;
}

QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace

QString CDB_OldDataEstudios::BlockFileName(int studyId, int stageId)
{
    // Study 12, stage 3 gives "0012-0003". The width is only a minimum, so ids above 9999 give
    // longer names.
    return QString::asprintf("%04d-%04d", studyId, stageId);
}

bool CDB_OldDataEstudios::HasBlocksToMove()
{
    // Runs the same query that MoveBlobsToFiles walks, and tells only whether it returns any row.
    return !m_pDatabase->Execute(QStringLiteral("GetMovableSignalBlocks")).rows.empty();
}

BOOL CDB_OldDataEstudios::MoveBlobsToFiles()
{
    // Reset on each call, so moved, failures and stopped describe this run alone.
    m_Outcome = BlobMigrationOutcome{};
    Close();
    // The keys first: the blocks themselves are read one at a time, so a database of long
    // recordings never has to fit in memory at once.
    Open(QStringLiteral("{call GetMovableSignalBlocks()}"));
    struct Key {
        int id, study, stage;
    };
    std::vector<Key> keys;
    for (; !IsEOF(); MoveNext())
        keys.push_back({GetFieldValue(0).toInt(), GetFieldValue(1).toInt(), GetFieldValue(2).toInt()});
    Close();

    // Each key is loaded into the members that MoveBlock reads. A Kept block lets the loop go on
    // to the next one, while Stop ends the run and leaves the remaining blocks untouched.
    for (const Key& key : keys) {
        m_ID = key.id;
        m_EstudioID = key.study;
        m_EtapaID = key.stage;
        if (MoveBlock() == BlockResult::Stop) {
            m_Outcome.stopped = true;
            break;
        }
    }
    // TRUE only when no block recorded a failure. A block that vanished meanwhile returns Kept
    // without one, so it counts against neither.
    m_Data.clear();
    return m_Outcome.failures.isEmpty() ? TRUE : FALSE;
}

CDB_OldDataEstudios::BlockResult CDB_OldDataEstudios::MoveBlock()
{
    const QString name = BlockFileName(m_EstudioID, m_EtapaID);
    // Adds the reason, with the block's keys, to the outcome's failures and logs it. The block
    // itself stays in the database.
    auto kept = [&](const QString& why) {
        m_Outcome.failures << dbtext::Text(dbtext::kBlockKept, m_ID, m_EstudioID, m_EtapaID, why);
        zave::log::Warning(m_Outcome.failures.back().toStdString());
    };

    StatementResult block;
    try {
        block = m_pDatabase->Execute(QStringLiteral("GetSignalBlock"), {m_ID});
    } catch (const CDBException& e) {
        kept(e.m_strError);
        return BlockResult::Kept;
    }
    if (block.rows.empty() || block.rows.front().isEmpty())
        return BlockResult::Kept;  // gone meanwhile: nothing to move
    m_Data = block.rows.front().front().toByteArray();
    // The file begins with a 32-bit length word, so a longer block cannot be described and is
    // kept.
    if (static_cast<std::uint64_t>(m_Data.size()) > std::numeric_limits<std::uint32_t>::max()) {
        kept(dbtext::Text(dbtext::kBlockTooLong));
        return BlockResult::Kept;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(m_Data.size()) + 4);
    signal_file::AppendLengthWord(bytes, static_cast<std::uint32_t>(m_Data.size()));
    bytes.append(m_Data.constData(), static_cast<std::size_t>(m_Data.size()));

    const fs::path path = SignalFilePath(ReadDataDirSetting(), name);
    std::error_code ec;
    bool created = false;
    // An existing file is reused only when its bytes equal exactly what this block would write. It
    // is not marked created, so a failed transaction later leaves it in place.
    if (fs::exists(path, ec)) {
        // Left by an earlier move that stopped before its commit, or someone else's file.
        bool ok = false;
        if (ReadWholeFile(path, &ok) != bytes || !ok) {
            kept(dbtext::Text(dbtext::kFileHasOtherContents, PathText(path)));
            return BlockResult::Kept;
        }
    } else {
        // Unlike the other failures, a write failure or a read-back that differs returns Stop and
        // ends the whole run. A differing file that this call just made is removed first.
        try {
            fs::create_directories(path.parent_path());
            zave::paths::WriteFileAtomically(path, bytes);
            created = true;
        } catch (const std::exception& e) {
            kept(dbtext::Text(dbtext::kSignalFileUnwritable, PathText(path), QString::fromUtf8(e.what())));
            return BlockResult::Stop;
        }
        bool ok = false;
        if (ReadWholeFile(path, &ok) != bytes || !ok) {
            fs::remove(path, ec);
            kept(dbtext::Text(dbtext::kFileReadBackDiffers, PathText(path)));
            return BlockResult::Stop;
        }
    }

    // The row naming the file and the deletion of the block commit together, so the block goes
    // only once a row names its file. On any failure a file that this call made is removed, and
    // the block is kept.
    try {
        CZaveDatabase::Transaction transaction(*m_pDatabase);
        m_pDatabase->Execute(QStringLiteral("RecordSignalFile"), {m_EstudioID, name, m_EtapaID});
        m_pDatabase->Execute(QStringLiteral("DeleteSignalBlock"), {m_ID});
        transaction.Commit();
    } catch (const std::exception& e) {
        if (created)
            fs::remove(path, ec);
        // A database error reports its statement and the database's words; any other exception
        // reports its what() text.
        const auto* db = dynamic_cast<const CDBException*>(&e);
        kept(db ? QStringLiteral("%1: %2").arg(db->m_strStatement, db->m_strError) : QString::fromUtf8(e.what()));
        return BlockResult::Kept;
    }
    ++m_Outcome.moved;
    return BlockResult::Moved;
}
