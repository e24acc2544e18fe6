#pragma once
// The one connection to the patient and study database. The study document owns one and hands
// it out through CMervaneDoc::GetDatabase; every recordset and statement works on it, on the
// main thread only.

#include "zave/database/catalogue.h"
#include "zave/database/database_error.h"
#include "zave/database/database_settings.h"

#include "zave/core/helpers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPendingSqlFile;
struct PendingRecord;

// The rows of one read, all in memory, and the key a RETURNING statement gave.
struct StatementResult {
    QStringList columns;
    std::vector<QVariantList> rows;
    int rowsAffected = 0;
};

// What became of a commit whose answer was lost.
enum class CommitOutcome { Committed, NotCommitted, NotKnown };

// A commit whose answer was lost on a server that could not then say whether it took effect:
// what the transaction wrote may be stored or not. The text says why it is not known;
// CZaveDatabase::ResolveCommit asks the server again.
class CCommitNotKnown : public CDBException {
public:
    CCommitNotKnown(const QString& why, std::int64_t transaction)
        : CDBException(why, QStringLiteral("COMMIT"), -1), m_transaction(transaction)
    {
    }
    std::int64_t m_transaction;  // the connection's number of the lost commit
};

class CZaveDatabase {
public:
    CZaveDatabase();
    ~CZaveDatabase();
    CZaveDatabase(const CZaveDatabase&) = delete;
    CZaveDatabase& operator=(const CZaveDatabase&) = delete;

    // Opens the connection; the embedded file and its folder are created when missing.
    // Returns false with LastError() set when the database cannot be opened.
    bool Open(const DatabaseSettings& settings);
    bool OpenFromSettings() { return Open(ReadDatabaseSettings()); }

    // The opening at start. A database file that was opened here before (the settings keep
    // its path, see RecordDatabaseFile) and is missing now is not made again in silence: the
    // result is FileMissing and MissingFile() names it, so that the user can choose between a
    // new empty database (Open makes it) and leaving. Otherwise as Open.
    enum class StartResult { Opened, Failed, FileMissing };
    StartResult OpenAtStart(const DatabaseSettings& settings);
    StartResult OpenAtStartFromSettings() { return OpenAtStart(ReadDatabaseSettings()); }
    std::filesystem::path MissingFile() const { return m_missingFile; }

    // For the embedded engine: whether the database file at the path opened is still the file
    // this connection holds (same device and inode). Every commit checks it first and fails
    // when it is not, so that nothing is reported saved into a file that was removed or
    // replaced meanwhile. Always true for a server database. `why` gets the reason when false.
    bool IsSameDatabaseFile(QString* why = nullptr) const;
    void Close();
    bool IsOpen() const;
    // Whether a server connection this object opened has gone down.
    bool ConnectionLost() const;
    // Open, or a server connection that went down and is opened again at its next use.
    bool IsUsable() const { return IsOpen() || ConnectionLost(); }
    DatabaseEngine GetEngine() const { return m_engine; }
    QString LastError() const { return m_lastError; }

    // Creates every table and view of the schema that is missing, in one transaction; a
    // database that has them all is left as it is; one made whole records this program's schema
    // version. False (with LastError) on failure.
    bool CreateSchema();
    // True when every table and view of the schema exists.
    bool HasSchema();

    // Runs a catalogue statement with its arguments bound (converted to the statement's
    // argument kinds). Throws CDBException when the database refuses it. Inside a
    // transaction a refused statement is undone alone and the transaction goes on.
    // A server connection that was lost is opened again first (outside a transaction), and a
    // read that finds the line gone runs once more on a new one; a write whose line went down
    // is never run again, as its effect is not known. When the server cannot be reached the
    // CDBException says so in the user's language.
    StatementResult Execute(const QString& name, const QVariantList& args = {});
    // Whether this engine refused a statement because it would give a row a value that a
    // unique key or index keeps for one row only, and another row has it.
    bool IsDuplicateKey(const CDBException& refusal) const;
    // How long every statement waits for a row that another connection holds (the settings'
    // rowWait): a workstation whose line went silent, or whose program froze, in the middle of
    // a store holds the study's row until the server notices, which may take hours. Past it the
    // statement is refused with RowHeldText (in the user's language) as its text, and undone
    // alone as any refused statement; what the caller was to store stays with it.
    std::chrono::milliseconds RowWait() const { return m_settings.rowWait; }
    // "Another workstation holds this study in the database ...".
    static QString RowHeldText();
    // How long a statement of ExecuteWithBoundedWait waits on a server for a row that another
    // transaction holds, at the most: never longer than RowWait.
    static constexpr std::chrono::milliseconds kServerRowWait{2000};
    std::chrono::milliseconds ShortRowWait() const { return std::min(kServerRowWait, RowWait()); }
    // Runs a catalogue statement as Execute does, for a caller that has something to fall back
    // on: outside a transaction it never waits long for a row that another transaction holds.
    // On a server it waits at most ShortRowWait, in a transaction of its own that ends the
    // bound with it; on SQLite the busy timeout of every statement bounds it (RowWait). Past the
    // bound it is refused (CDBException) and nothing of it is kept. Inside a transaction it runs
    // as Execute: a write there waits for its rows as the transaction's other writes do (RowWait),
    // and giving up one of them would only fail the transaction for what the next one waits out.
    StatementResult ExecuteWithBoundedWait(const QString& name, const QVariantList& args);
    // Opens a server connection that went down again, and brings the database to this
    // program's schema when it records an older one (a server back from a copy of an older
    // version): the upgrade steps, the views and the study row marks (BringSchemaUpToDate).
    // A connection opened again by a statement does the same before the statement runs.
    // Throws CDBException when the server cannot be reached or the upgrade fails.
    void EnsureCurrentSchema();
    // Runs the CREATE VIEW text of a catalogue view (the read fall-back). Throws on failure.
    void CreateView(const QString& viewName);

    // One transaction; what the object has not committed is rolled back when it goes away.
    // Pending records appended meanwhile are written to the pending file when the
    // transaction commits, and dropped with a rollback, so the database and the file agree.
    class Transaction {
    public:
        explicit Transaction(CZaveDatabase& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Writes the buffered pending records, then commits. Throws CDBException when the
        // commit fails and std::system_error when the pending file cannot be written; in both
        // cases everything is rolled back and the pending file is as it was. On a server, a
        // commit whose answer is lost is asked after (on a new connection): it returns when the
        // transaction was committed, and throws CCommitNotKnown when the server cannot tell yet;
        // the records it wrote to the pending file then stay until ResolveCommit knows.
        void Commit();
        void Rollback();

    private:
        CZaveDatabase* m_db;
        bool m_open = true;
    };
    bool InTransaction() const { return m_inTransaction; }

    // Statements of a transaction that stand or fall together: they run under one savepoint
    // rather than one each, and a refusal of any of them undoes all of them (the caller's
    // transaction goes on, as after a single refused statement). A group within a group, or
    // outside a transaction, changes nothing.
    class StatementGroup {
    public:
        explicit StatementGroup(CZaveDatabase& db);
        ~StatementGroup();
        StatementGroup(const StatementGroup&) = delete;
        StatementGroup& operator=(const StatementGroup&) = delete;

    private:
        CZaveDatabase* m_db = nullptr;  // null: not the outermost group of a transaction
    };

    // Asks the server again whether the transaction of a CCommitNotKnown committed. An answer
    // (Committed or NotCommitted) is final: records the transaction wrote to the pending file
    // are taken out again when it did not commit. NotKnown with LastError() saying why.
    CommitOutcome ResolveCommit(std::int64_t transaction);

    // The pending-statement file of this connection (under the data root by default).
    CPendingSqlFile& PendingFile() { return *m_pendingFile; }
    void SetPendingFilePath(const std::filesystem::path& path);
    // Appends a record at once, or when the open transaction commits. Throws
    // std::system_error when the file cannot be written.
    void AppendPending(const PendingRecord& record);

    // The Qt connection, for the tests and the schema code.
    QSqlDatabase Handle() const;
    static QString EngineName(DatabaseEngine engine);

private:
    friend class Transaction;
    friend class StatementGroup;
    // Within a StatementGroup: its statements take no savepoint of their own, and a refusal rolls
    // back to the group's.
    bool m_inGroup = false;
    // A commit whose answer was lost: the server's backend that ran it, and where its pending
    // records went.
    struct LostCommit {
        int backend = 0;
        std::int64_t transaction = 0;  // the server's id of it, to find a backend that holds it
        std::optional<QString> mark;   // the mark it wrote in CommitMarks
        std::optional<zave::core::PendingAppendPlace> pending;
    };
    // What writing a commit's mark again found.
    enum class MarkProbe { Present, Absent, Held, Failed };
    bool OpenConnection(const DatabaseSettings& settings);
    void CloseConnection();
    // Opens a lost server connection again; throws CDBException (in the user's language) when
    // it cannot be opened, or when the database was never opened. Outside a transaction, and
    // unless a lost commit is being asked after, a connection opened again is first brought to
    // this program's schema (failures are logged: the statement then says what it meets).
    void ReopenIfLost();
    // Brings the database to this program's schema when it records an older one; throws
    // CDBException when the version cannot be read or the upgrade fails.
    void UpgradeIfBehind();
    QVariant QueryValue(const QString& sql, const QVariantList& args = {});
    // Whether the transaction committed, asked on a connection opened again when needed; why
    // when the server cannot tell.
    CommitOutcome AskCommitOutcome(const LostCommit& commit, QString& why);
    MarkProbe ProbeCommitMark(const QString& mark, QString& why);
    // Whether the server database has the table of commit marks (asked until it has).
    bool HasCommitMarks();
    // Removes the mark of a commit whose outcome is known.
    void ForgetCommitMark(const LostCommit& commit);
    // Takes the commit's records out of the pending file again.
    void TakeOutPending(const LostCommit& commit);
    void Begin();
    void CommitTransaction();
    void RollbackTransaction();
    void RunDirect(const QString& sql);
    // The words of a failure: the database's own, that the line is gone when it gave none, or
    // RowHeldText when a row another connection holds was waited for past RowWait.
    QString FailureText(const QSqlError& error) const;
    bool IsRowWaitOver(const QSqlError& error) const;
    // RowHeldText, for a refusal of a row waited for past RowWait; the driver's words are logged.
    QString RowWaitOverText(const QString& driverWords) const;
    // The server's code of a statement that waited for a lock past lock_timeout.
    static constexpr const char* kServerLockTimeout = "55P03";
    // Rolls back to (rollBack) or releases the statement's savepoint after a refusal; its own
    // failure is logged, never thrown over the refusal.
    void UndoStatement(bool rollBack);
    StatementResult RunPrepared(const CatalogueStatement& statement, const QVariantList& args,
                                bool underSavepoint);
    // The same for a binary statement on a server, through the server's own client library on
    // the connection's link: nothing, when that link is busy or not there (RunPrepared then runs
    // it). A refusal throws as RunPrepared does.
    std::optional<StatementResult> RunBinary(const CatalogueStatement& statement, const QVariantList& args,
                                             bool underSavepoint);

    QString m_connectionName;
    std::filesystem::path m_sqliteFile;  // the embedded database's file, as opened
    dev_t m_fileDevice = 0;
    ino_t m_fileInode = 0;
    std::filesystem::path m_missingFile;
    DatabaseEngine m_engine = DatabaseEngine::SQLite;
    QString m_lastError;
    bool m_inTransaction = false;
    std::unique_ptr<CPendingSqlFile> m_pendingFile;
    std::vector<std::string> m_bufferedPending;
    DatabaseSettings m_settings;   // of the last opening, to open a lost connection again
    bool m_reopenable = false;     // opened, and not closed on purpose since
    int m_backend = 0;             // the server's process of this connection
    bool m_hasCommitMarks = false;  // of this connection's server database
    bool m_schemaCheckDue = false;  // opened again since the schema was last looked at
    bool m_askingCommit = false;    // a lost commit is being asked after
    std::map<std::int64_t, LostCommit> m_lostCommits;  // commits not known yet, by their number
    std::int64_t m_lostCommitCount = 0;
};
