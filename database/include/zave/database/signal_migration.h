#pragma once
// Moving the signal blocks that a database of the oldest kind keeps inside table DatosEstudio
// out into signal data files, each with its SenalEtapa row.

#include "zave/database/recordset.h"
#include "zave/wintypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one move did.
struct BlobMigrationOutcome {
    int moved = 0;         // blocks now in files, named by their rows, and gone from DatosEstudio
    QStringList failures;  // one line for each block that stayed where it was, saying why
    bool stopped = false;  // a file could not be written, so the blocks after it were not tried
};

class CDB_OldDataEstudios : public CDB_BaseClass {
public:
    explicit CDB_OldDataEstudios(CZaveDatabase* database) : CDB_BaseClass(database) {}

    // Whether a block of a study and a stage still waits to be moved. A failure of the read
    // reaches the caller as CDBException.
    bool HasBlocksToMove();

    // Every block with a study and a stage (both above 0) becomes the full-frame signal file
    // "%04d-%04d" of its study and stage in `DataDir`: its length as 32 bits, little-endian,
    // then its bytes. Per block, in this order: the file is written and read back, then in
    // one transaction its SenalEtapa row is recorded and the block's row deleted. A block
    // whose row the database refuses stays in DatosEstudio and its new file goes again; the
    // move then goes on with the next block. A file that cannot be written ends the move: the
    // folder would refuse the next ones too. A file of that name that is already there with
    // other bytes is never overwritten (its block stays). Blocks without a study or a stage
    // are left alone. TRUE when no block failed.
    BOOL MoveBlobsToFiles();
    const BlobMigrationOutcome& Outcome() const { return m_Outcome; }

    // The name of a moved block's file.
    static QString BlockFileName(int studyId, int stageId);

    int m_ID = 0;
    int m_EstudioID = 0;
    QByteArray m_Data;
    int m_EtapaID = 0;

private:
    enum class BlockResult { Moved, Kept, Stop };
    BlockResult MoveBlock();

    BlobMigrationOutcome m_Outcome;
};
