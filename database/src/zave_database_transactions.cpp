// The transactions of a database connection: their begin, their commit (with its mark on a
// server, so that a commit whose answer was lost can be asked about) and their rollback.

#include "zave/database/zave_database.h"
#include "database_texts.h"
#include "sql_errors.h"

#include "zave/database/pending_sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <zave/log.h>

#include <chrono>

namespace {

using sql_errors::ErrorText;
using sql_errors::RetCode;

// A commit's mark, written inside its transaction and written again to ask whether it is stored.
const QString kWriteCommitMark = QStringLiteral("INSERT INTO CommitMarks (mark, written) VALUES (?, CURRENT_TIMESTAMP)");

}  // namespace

void CZaveDatabase::Begin()
{
    if (m_inTransaction)
        throw CDBException(QStringLiteral("A transaction is already open"), QString(), -1);
    ReopenIfLost();
    bool begun = Handle().transaction();
    if (!begun && ConnectionLost()) {
        // BEGIN changes nothing: on a line that went down it runs once more on a new one.
        ReopenIfLost();
        begun = Handle().transaction();
    }
    if (!begun) {
        const QSqlError error = Handle().lastError();
        throw CDBException(FailureText(error), QStringLiteral("BEGIN"), RetCode(error));
    }
    m_inTransaction = true;
    m_bufferedPending.clear();
}

void CZaveDatabase::CommitTransaction()
{
    std::vector<std::string> pending = std::move(m_bufferedPending);
    m_bufferedPending.clear();
    // What would be committed into a file that is no longer the database is not committed.
    QString notTheFile;
    if (!IsSameDatabaseFile(&notTheFile)) {
        RollbackTransaction();
        throw CDBException(notTheFile, QStringLiteral("COMMIT"), -1);
    }
    // On a server the transaction first writes a mark of its own: should the line go down with
    // the COMMIT on it, only that mark tells whether the server committed. A transaction id
    // cannot: a server back from an older copy gives the same id to another transaction. The
    // id still finds a backend that holds the transaction open.
    LostCommit lost;
    lost.backend = m_backend;
    if (m_engine == DatabaseEngine::PostgreSQL) {
        try {
            if (HasCommitMarks()) {
                const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
                lost.transaction =
                    QueryValue(kWriteCommitMark + QStringLiteral(" RETURNING txid_current()"), {mark}).toLongLong();
                lost.mark = mark;
            } else {
                lost.transaction = QueryValue(QStringLiteral("SELECT txid_current()")).toLongLong();
            }
        } catch (const CDBException&) {
            RollbackTransaction();
            throw;
        }
    }
    // The pending records go to the file first: if the commit then fails those very records are
    // taken out again, and if writing them fails nothing of the save is committed.
    try {
        if (!pending.empty())
            lost.pending = m_pendingFile->AppendEncodedAt(pending);
    } catch (...) {
        RollbackTransaction();
        throw;
    }
    QSqlError error;
    bool committed = false;
    {
        QSqlDatabase db = Handle();
        committed = db.commit();
        if (!committed)
            error = db.lastError();
    }
    if (committed) {
        m_inTransaction = false;
        ForgetCommitMark(lost);
        return;
    }
    if (m_engine != DatabaseEngine::PostgreSQL || !ConnectionLost()) {
        // The server answered: nothing was committed.
        TakeOutPending(lost);
        RollbackTransaction();
        throw CDBException(FailureText(error), QStringLiteral("COMMIT"), RetCode(error));
    }
    // The line went down with the COMMIT on it: the server may have committed or not.
    m_inTransaction = false;
    zave::log::Warning("database: the answer to a commit was lost (" + ErrorText(error).toStdString() +
                       "); the server is asked whether it committed");
    QString why;
    switch (AskCommitOutcome(lost, why)) {
    case CommitOutcome::Committed:
        zave::log::Info("database: the server committed the transaction whose answer was lost");
        ForgetCommitMark(lost);
        return;
    case CommitOutcome::NotCommitted:
        TakeOutPending(lost);
        throw CDBException(FailureText(error), QStringLiteral("COMMIT"), RetCode(error));
    case CommitOutcome::NotKnown:
        break;
    }
    zave::log::Error("database: whether a transaction committed is not known yet: " + why.toStdString());
    const std::int64_t number = ++m_lostCommitCount;
    m_lostCommits[number] = lost;
    throw CCommitNotKnown(why, number);
}

CommitOutcome CZaveDatabase::ResolveCommit(std::int64_t transaction)
{
    const auto found = m_lostCommits.find(transaction);
    const LostCommit lost = found != m_lostCommits.end() ? found->second : LostCommit{};
    QString why;
    const CommitOutcome outcome = AskCommitOutcome(lost, why);
    if (outcome == CommitOutcome::NotKnown) {
        m_lastError = why;
        return outcome;
    }
    if (outcome == CommitOutcome::NotCommitted)
        TakeOutPending(lost);
    else
        ForgetCommitMark(lost);
    m_lostCommits.erase(transaction);
    return outcome;
}

bool CZaveDatabase::HasCommitMarks()
{
    // Asked until it is there: the start's upgrade adds the table after its first transactions.
    if (!m_hasCommitMarks)
        m_hasCommitMarks = QueryValue(QStringLiteral("SELECT to_regclass('commitmarks') IS NOT NULL")).toBool();
    return m_hasCommitMarks;
}

void CZaveDatabase::ForgetCommitMark(const LostCommit& commit)
{
    if (!commit.mark)
        return;
    try {
        QueryValue(QStringLiteral("DELETE FROM CommitMarks WHERE mark = ?"), {*commit.mark});
    } catch (const CDBException& e) {
        // A mark left behind is never asked for again; it only takes a row.
        zave::log::Warning("database: a commit mark stays in the database: " + e.m_strError.toStdString());
    }
}

void CZaveDatabase::TakeOutPending(const LostCommit& commit)
{
    if (!commit.pending)
        return;
    try {
        m_pendingFile->RemoveAppended(*commit.pending);
    } catch (const std::exception& e) {
        // Replayed at the next start like the records of a save ended before its commit.
        ReportDatabaseError(dbtext::Text(dbtext::kPendingNotTakenOut, QString::fromLocal8Bit(e.what())));
    }
}

CZaveDatabase::MarkProbe CZaveDatabase::ProbeCommitMark(const QString& mark, QString& why)
{
    // The mark's key is unique: writing it again waits for a transaction that still holds it,
    // is refused when it was committed, and goes through when it never was. The probe itself
    // is always undone.
    QSqlDatabase db = Handle();
    if (!db.transaction()) {
        why = ErrorText(db.lastError());
        return MarkProbe::Failed;
    }
    MarkProbe probe = MarkProbe::Failed;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SET LOCAL lock_timeout = '200ms'"))) {
            why = ErrorText(query.lastError());
        } else {
            query.prepare(kWriteCommitMark);
            query.addBindValue(mark);
            if (query.exec()) {
                probe = MarkProbe::Absent;
            } else {
                const QString state = query.lastError().nativeErrorCode();
                if (state == QStringLiteral("23505"))  // unique_violation: the mark is stored
                    probe = MarkProbe::Present;
                else if (state == QStringLiteral("42P01"))  // undefined_table: a database without marks
                    probe = MarkProbe::Absent;
                else if (state == QStringLiteral("55P03"))  // lock_not_available: still held
                    probe = MarkProbe::Held;
                else
                    why = ErrorText(query.lastError());
            }
        }
        // Undone while the query still lives, so that the server can free its prepared statement.
        query.finish();
        db.rollback();
    }
    return probe;
}

CommitOutcome CZaveDatabase::AskCommitOutcome(const LostCommit& commit, QString& why)
{
    using namespace std::chrono_literals;
    if (!commit.mark) {
        // Committed without a mark (the table was not there yet): nothing tells it for sure.
        why = dbtext::Text(dbtext::kTransactionForgotten);
        return CommitOutcome::NotKnown;
    }
    // A backend that lost its client ends its transaction at once; one whose client's line went
    // silent holds it open, and is ended here after a second, so that the answer becomes final.
    // The connections opened again meanwhile only ask: the schema waits for the next statement.
    m_askingCommit = true;
    struct AskingEnds {
        bool& flag;
        ~AskingEnds() { flag = false; }
    } askingEnds{m_askingCommit};
    const auto start = std::chrono::steady_clock::now();
    const auto endHolderAt = start + 1s;
    const auto askUntil = start + 5s;
    bool ended = false;
    for (;;) {
        try {
            ReopenIfLost();
        } catch (const CDBException& e) {
            why = m_lastError.isEmpty() ? e.m_strError : m_lastError;  // the server's own words
            return CommitOutcome::NotKnown;
        }
        switch (ProbeCommitMark(*commit.mark, why)) {
        case MarkProbe::Present: return CommitOutcome::Committed;
        case MarkProbe::Absent: return CommitOutcome::NotCommitted;
        case MarkProbe::Failed: return CommitOutcome::NotKnown;
        case MarkProbe::Held: break;
        }
        if (std::chrono::steady_clock::now() >= askUntil) {
            why = dbtext::Text(dbtext::kTransactionStillOpen);
            return CommitOutcome::NotKnown;
        }
        if (!ended && commit.backend > 0 && commit.backend != m_backend &&
            std::chrono::steady_clock::now() >= endHolderAt) {
            // Only that backend, and only while it still holds this very transaction.
            ended = true;
            try {
                QueryValue(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE pid = ? AND backend_xid::text = ?"),
                           {commit.backend, QString::number(commit.transaction & 0xFFFFFFFF)});
            } catch (const CDBException& e) {
                zave::log::Warning("database: the backend holding a lost transaction could not be ended: " +
                                   e.m_strError.toStdString());
            }
        }
    }
}

void CZaveDatabase::RollbackTransaction()
{
    if (m_inTransaction && QSqlDatabase::contains(m_connectionName) && IsOpen())
        Handle().rollback();
    m_inTransaction = false;
    m_bufferedPending.clear();
}

CZaveDatabase::Transaction::Transaction(CZaveDatabase& db) : m_db(&db)
{
    m_db->Begin();
}

CZaveDatabase::Transaction::~Transaction()
{
    if (m_open)
        m_db->RollbackTransaction();
}

void CZaveDatabase::Transaction::Commit()
{
    m_open = false;
    m_db->CommitTransaction();
}

void CZaveDatabase::Transaction::Rollback()
{
    if (m_open)
        m_db->RollbackTransaction();
    m_open = false;
}
