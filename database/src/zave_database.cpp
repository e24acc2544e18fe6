#include "zave/database/zave_database.h"
#include "database_texts.h"
#include "sql_errors.h"

#include "zave/database/pending_sql.h"
#include "zave/database/schema_upgrade.h"
#include "schema.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QSqlDriver>

#include <sqlite3.h>

#include <zave/log.h>

#include <sys/stat.h>

#include <atomic>
#include <system_error>

namespace {

using sql_errors::ErrorText;
using sql_errors::RetCode;

std::atomic<int> connectionCounter{0};


// Dates travel as ISO 8601 texts with whole seconds: SQLite keeps them so, and PostgreSQL
// casts them to its timestamp.
QVariant DateTimeValue(const QVariant& value)
{
    QDateTime dt;
    if (value.typeId() == QMetaType::QDateTime)
        dt = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        dt = QDateTime(value.toDate(), QTime(0, 0));
    else if (value.isValid() && !value.isNull())
        dt = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!dt.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A text as both engines store it alike. A surrogate without its partner becomes U+FFFD:
// SQLite's conversion from UTF-16 would otherwise take the character after it as the partner
// and lose it. A NUL becomes U+FFFD too: SQLite would keep it, while PostgreSQL refuses any text
// holding one, so the same save would be kept on one engine and fail on the other; the mark
// stays visible and a text with a NUL never matches the text without it.
QString StorableText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || c.isNull())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QVariant BindValue(SqlParam param, const QVariant& value)
{
    const bool missing = !value.isValid();
    switch (param) {
    case SqlParam::Int:
        return missing || value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toInt());
    case SqlParam::Double:
        return missing || value.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(value.toDouble());
    case SqlParam::Text: {
        if (missing)
            return QVariant(QMetaType::fromType<QString>());
        const QString text = value.toString();
        return text.isNull() ? QString(QStringLiteral("")) : StorableText(text);
    }
    case SqlParam::Filter:
        return StorableText(ContainsPattern(missing ? QString() : value.toString()));
    case SqlParam::DateTime:
        return DateTimeValue(value);
    case SqlParam::Binary:
        return missing || value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    }
    return value;
}

// zave_fold(text): the search folding of FoldForSearch, for SQLite.
void SqliteFold(sqlite3_context* context, int, sqlite3_value** values)
{
    const unsigned char* text = sqlite3_value_text(values[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = FoldForSearch(QString::fromUtf8(reinterpret_cast<const char*>(text))).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

bool RegisterSqliteFunctions(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sqlite3_create_function_v2(connection, "zave_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                    nullptr, &SqliteFold, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

CZaveDatabase::CZaveDatabase()
    : m_connectionName(QStringLiteral("zave_database_%1").arg(connectionCounter.fetch_add(1))),
      m_pendingFile(std::make_unique<CPendingSqlFile>())
{
}

CZaveDatabase::~CZaveDatabase()
{
    Close();
}

QString CZaveDatabase::EngineName(DatabaseEngine engine)
{
    return engine == DatabaseEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

bool CZaveDatabase::IsRowWaitOver(const QSqlError& error) const
{
    const QString code = error.nativeErrorCode();
    if (m_engine == DatabaseEngine::PostgreSQL)
        return code == QLatin1String(kServerLockTimeout);
    // SQLITE_BUSY and SQLITE_LOCKED, also as their extended codes.
    bool ok = false;
    const int number = code.toInt(&ok);
    return ok && ((number & 0xFF) == SQLITE_BUSY || (number & 0xFF) == SQLITE_LOCKED);
}

QString CZaveDatabase::RowHeldText()
{
    return dbtext::Text(dbtext::kStudyHeld);
}

QString CZaveDatabase::RowWaitOverText(const QString& driverWords) const
{
    // The user is told who holds the row; the log keeps the driver's words.
    zave::log::Warning("database: a row another connection holds was waited for to the end of the bound: " +
                       driverWords.trimmed().toStdString());
    return RowHeldText();
}

QString CZaveDatabase::FailureText(const QSqlError& error) const
{
    if (IsRowWaitOver(error))
        return RowWaitOverText(ErrorText(error));
    // A statement on a line that already went down fails without a word of the driver's.
    const QString text = ErrorText(error);
    if (!text.isEmpty() || IsOpen())
        return text;
    return dbtext::Text(dbtext::kConnectionLost);
}

QSqlDatabase CZaveDatabase::Handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool CZaveDatabase::IsOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && Handle().isOpen();
}

bool CZaveDatabase::Open(const DatabaseSettings& settings)
{
    m_reopenable = false;
    return OpenConnection(settings);
}

bool CZaveDatabase::OpenConnection(const DatabaseSettings& settings)
{
    CloseConnection();
    m_engine = settings.engine;
    m_lastError.clear();
    bool opened = false;
    {
        QSqlDatabase db;
        if (settings.engine == DatabaseEngine::SQLite) {
            std::error_code ec;
            std::filesystem::create_directories(settings.sqliteFile.parent_path(), ec);
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            db.setDatabaseName(QString::fromStdString(settings.sqliteFile.string()));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
            db.setHostName(settings.host);
            db.setPort(settings.port);
            db.setDatabaseName(settings.databaseName);
            db.setUserName(settings.user);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        if (!db.isValid()) {
            m_lastError = QStringLiteral("The %1 driver of Qt SQL is not installed").arg(EngineName(m_engine));
        } else if (!db.open()) {
            m_lastError = ErrorText(db.lastError());
            if (m_lastError.isEmpty())
                m_lastError = QStringLiteral("The %1 database could not be opened").arg(EngineName(m_engine));
        } else if (settings.engine == DatabaseEngine::SQLite && !RegisterSqliteFunctions(db)) {
            m_lastError = QStringLiteral("The search function could not be added to the SQLite connection");
            db.close();
        } else {
            opened = true;
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    try {
        if (m_engine == DatabaseEngine::SQLite) {
            // References are kept as the server keeps them; a second program waits its turn.
            RunDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
            RunDirect(QStringLiteral("PRAGMA busy_timeout = %1").arg(settings.rowWait.count()));
            // A new file takes pages of 16 KB rather than 4 KB: the megabytes a study keeps beside
            // its rows then lie in a quarter of the pages, written and read in a quarter of the
            // calls. A file that holds pages already keeps their size.
            RunDirect(QStringLiteral("PRAGMA page_size = 16384"));
            // Makes the file exist on the disk, so that it can be known by its inode.
            RunDirect(QStringLiteral("PRAGMA user_version"));
        } else {
            RunDirect(QStringLiteral("SET client_min_messages = warning"));
            // Every statement of the connection waits for a row another one holds no longer than
            // this: a workstation stopped in the middle of a store (a frozen program, a cable
            // pulled) holds the study's row until the server notices, which may take hours.
            RunDirect(QStringLiteral("SET lock_timeout = %1").arg(settings.rowWait.count()));
            m_backend = QueryValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        }
    } catch (const CDBException& e) {
        m_lastError = e.m_strError;
        CloseConnection();
        return false;
    }
    m_settings = settings;
    m_reopenable = true;
    m_hasCommitMarks = false;
    if (m_engine == DatabaseEngine::SQLite) {
        struct stat info {};
        if (::stat(settings.sqliteFile.c_str(), &info) != 0) {
            m_lastError = QStringLiteral("The database file %1 cannot be found after opening it")
                              .arg(QString::fromStdString(settings.sqliteFile.string()));
            Close();
            return false;
        }
        m_sqliteFile = settings.sqliteFile;
        m_fileDevice = info.st_dev;
        m_fileInode = info.st_ino;
        RecordDatabaseFile(settings.sqliteFile);
    }
    return true;
}

CZaveDatabase::StartResult CZaveDatabase::OpenAtStart(const DatabaseSettings& settings)
{
    m_missingFile.clear();
    if (settings.engine == DatabaseEngine::SQLite) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(settings.sqliteFile, ec);
        const std::filesystem::path known = ReadRecordedDatabaseFile();
        if (!exists && !ec && !known.empty() && known == settings.sqliteFile) {
            Close();
            m_missingFile = settings.sqliteFile;
            m_lastError = QStringLiteral("The database file %1 is missing")
                              .arg(QString::fromStdString(settings.sqliteFile.string()));
            return StartResult::FileMissing;
        }
    }
    return Open(settings) ? StartResult::Opened : StartResult::Failed;
}

bool CZaveDatabase::IsSameDatabaseFile(QString* why) const
{
    if (m_engine != DatabaseEngine::SQLite || m_sqliteFile.empty())
        return true;
    struct stat info {};
    QString reason;
    if (::stat(m_sqliteFile.c_str(), &info) != 0)
        reason = QStringLiteral("The database file %1 is no longer there");
    else if (info.st_dev != m_fileDevice || info.st_ino != m_fileInode)
        reason = QStringLiteral("The database file %1 has been replaced by another file");
    if (reason.isEmpty())
        return true;
    if (why)
        *why = reason.arg(QString::fromStdString(m_sqliteFile.string()));
    return false;
}

void CZaveDatabase::Close()
{
    m_reopenable = false;
    CloseConnection();
}

void CZaveDatabase::CloseConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = Handle();
        if (m_inTransaction && db.isOpen())
            db.rollback();
        db.close();
    }
    m_inTransaction = false;
    m_bufferedPending.clear();
    m_sqliteFile.clear();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void CZaveDatabase::SetPendingFilePath(const std::filesystem::path& path)
{
    m_pendingFile = std::make_unique<CPendingSqlFile>(path);
}

bool CZaveDatabase::ConnectionLost() const
{
    return m_reopenable && m_engine == DatabaseEngine::PostgreSQL && !IsOpen();
}

void CZaveDatabase::ReopenIfLost()
{
    if (!IsOpen()) {
        if (!m_reopenable || m_engine != DatabaseEngine::PostgreSQL)
            throw CDBException(QStringLiteral("The database is not open"), QString(), -1);
        zave::log::Info("database: the connection to the server was lost; it is opened again");
        const DatabaseSettings settings = m_settings;
        if (!OpenConnection(settings)) {
            zave::log::Error("database: the server cannot be reached: " + m_lastError.toStdString());
            throw CDBException(dbtext::Text(dbtext::kConnectionNotReopened, m_lastError), QString(), -1);
        }
        // The server may be back from a copy of an older version of the database.
        m_schemaCheckDue = true;
    }
    if (!m_schemaCheckDue || m_inTransaction || m_askingCommit)
        return;
    m_schemaCheckDue = false;
    try {
        UpgradeIfBehind();
    } catch (const CDBException& e) {
        // The statement that follows says what it meets; a save asks again (EnsureCurrentSchema).
        zave::log::Warning("database: the connection opened again keeps the server's schema: " +
                           e.m_strError.toStdString());
    }
}

void CZaveDatabase::UpgradeIfBehind()
{
    if (!SchemaIsBehind(*this))
        return;
    const SchemaUpgradeOutcome outcome = BringSchemaUpToDate(*this);
    if (!outcome.ok)
        throw CDBException(outcome.failure, QString(), -1);
}

void CZaveDatabase::EnsureCurrentSchema()
{
    ReopenIfLost();
    try {
        UpgradeIfBehind();
    } catch (const CDBException&) {
        // A read changes nothing: on a line that went down it runs once more on a new one.
        if (!ConnectionLost())
            throw;
        ReopenIfLost();
        UpgradeIfBehind();
    }
}

QVariant CZaveDatabase::QueryValue(const QString& sql, const QVariantList& args)
{
    QSqlQuery query(Handle());
    query.setForwardOnly(true);
    bool ran = query.prepare(sql);
    for (const QVariant& value : args)
        query.addBindValue(value);
    ran = ran && query.exec();
    if (!ran)
        throw CDBException(FailureText(query.lastError()), sql, RetCode(query.lastError()));
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

void CZaveDatabase::RunDirect(const QString& sql)
{
    QSqlQuery query(Handle());
    if (!query.exec(sql))
        throw CDBException(FailureText(query.lastError()), sql, RetCode(query.lastError()));
}

bool CZaveDatabase::IsDuplicateKey(const CDBException& refusal) const
{
    if (m_engine == DatabaseEngine::PostgreSQL)
        return refusal.m_nRetCode == -23505;  // unique_violation
    // SQLite: SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY, or the plain
    // SQLITE_CONSTRAINT (also a NOT NULL, CHECK or foreign key) with the words of a unique key.
    const int code = -refusal.m_nRetCode;
    if (code == 2067 || code == 1555)
        return true;
    return code == 19 && refusal.m_strError.startsWith(QStringLiteral("UNIQUE constraint failed"));
}

StatementResult CZaveDatabase::Execute(const QString& name, const QVariantList& args)
{
    const CatalogueStatement* statement = FindStatement(name);
    if (!statement)
        throw CDBException(QStringLiteral("No statement named %1").arg(name), name, -1);
    if (args.size() != static_cast<qsizetype>(statement->params.size())) {
        throw CDBException(QStringLiteral("%1 takes %2 values, %3 given")
                               .arg(statement->name)
                               .arg(statement->params.size())
                               .arg(args.size()),
                           name, -1);
    }
    if (!m_inTransaction) {
        ReopenIfLost();
        try {
            return RunPrepared(*statement, args, false);
        } catch (const CDBException&) {
            // A read changes nothing: on a line that went down it runs once more on a new one.
            const bool read = statement->text.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
            if (!read || !ConnectionLost())
                throw;
        }
        ReopenIfLost();
        return RunPrepared(*statement, args, false);
    }
    if (!IsOpen())
        throw CDBException(QStringLiteral("The database is not open"), name, -1);
    // In a group, a refusal rolls back to the group's savepoint while its query still lives.
    if (m_inGroup)
        return RunPrepared(*statement, args, true);
    // A refused statement must not end the transaction (PostgreSQL would refuse every later
    // statement), so each runs under a savepoint of its own.
    RunDirect(QStringLiteral("SAVEPOINT zave_statement"));
    StatementResult result;
    try {
        result = RunPrepared(*statement, args, true);
    } catch (const CDBException&) {
        UndoStatement(false);
        throw;
    }
    RunDirect(QStringLiteral("RELEASE SAVEPOINT zave_statement"));
    return result;
}

StatementResult CZaveDatabase::ExecuteWithBoundedWait(const QString& name, const QVariantList& args)
{
    if (m_inTransaction || m_engine != DatabaseEngine::PostgreSQL)
        return Execute(name, args);
    // SET LOCAL ends with the transaction, whatever becomes of it; the statement runs under its
    // savepoint (Execute), so a refusal is undone while its query still lives.
    Begin();
    StatementResult result;
    try {
        RunDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(ShortRowWait().count()));
        result = Execute(name, args);
    } catch (const CDBException&) {
        RollbackTransaction();
        throw;
    }
    m_inTransaction = false;
    QSqlDatabase db = Handle();
    if (!db.commit()) {
        // Only this statement is lost; the row says what it holds at the next read.
        const QSqlError error = db.lastError();
        db.rollback();
        throw CDBException(FailureText(error), QStringLiteral("COMMIT"), RetCode(error));
    }
    return result;
}

StatementResult CZaveDatabase::RunPrepared(const CatalogueStatement& statement, const QVariantList& args,
                                           bool underSavepoint)
{
    if (statement.binary && m_engine == DatabaseEngine::PostgreSQL) {
        if (std::optional<StatementResult> result = RunBinary(statement, args, underSavepoint))
            return std::move(*result);
    }
    const PreparedText prepared = PrepareText(statement, m_engine);
    StatementResult result;
    QSqlQuery query(Handle());
    query.setForwardOnly(true);
    // Undone while the query still lives, so that the server can free its prepared statement.
    auto fail = [&]() {
        const QSqlError error = query.lastError();
        if (underSavepoint)
            UndoStatement(true);
        return CDBException(FailureText(error), statement.name, RetCode(error));
    };
    if (!query.prepare(prepared.sql))
        throw fail();
    for (int argument : prepared.argumentOfMarker) {
        const SqlParam param = statement.params.at(argument);
        const QVariant& value = args.at(argument);
        if ((param == SqlParam::Text || param == SqlParam::Filter) && value.toString().contains(QChar(u'\0')))
            zave::log::Warning(statement.name.toStdString() + ": a NUL character in value " +
                               std::to_string(argument + 1) + " is stored as U+FFFD");
        query.addBindValue(BindValue(param, value));
    }
    if (!query.exec())
        throw fail();
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            result.columns << record.fieldName(i);
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row << query.value(i);
            result.rows.push_back(std::move(row));
        }
    }
    result.rowsAffected = query.numRowsAffected();
    query.finish();
    return result;
}

void CZaveDatabase::CreateView(const QString& viewName)
{
    const QString text = schema::ViewText(viewName);
    if (text.isEmpty())
        throw CDBException(QStringLiteral("No view named %1").arg(viewName), viewName, -1);
    if (!m_inTransaction) {
        RunDirect(text);
        return;
    }
    RunDirect(QStringLiteral("SAVEPOINT zave_statement"));
    try {
        RunDirect(text);
        RunDirect(QStringLiteral("RELEASE SAVEPOINT zave_statement"));
    } catch (const CDBException&) {
        UndoStatement(true);
        UndoStatement(false);
        throw;
    }
}

CZaveDatabase::StatementGroup::StatementGroup(CZaveDatabase& db)
{
    if (!db.m_inTransaction || db.m_inGroup)
        return;
    db.RunDirect(QStringLiteral("SAVEPOINT zave_group"));
    db.m_inGroup = true;
    m_db = &db;
}

CZaveDatabase::StatementGroup::~StatementGroup()
{
    if (!m_db)
        return;
    m_db->m_inGroup = false;
    // The refusal's own words are what the user reads: a line that went down meanwhile only
    // makes this fail too, and the transaction is lost with it anyway.
    // A refused statement rolled back to the savepoint already.
    const QString sql = QStringLiteral("RELEASE SAVEPOINT zave_group");
    try {
        m_db->RunDirect(sql);
    } catch (const CDBException& e) {
        zave::log::Warning("database: " + sql.toStdString() + " failed: " + e.m_strError.toStdString());
    }
}

void CZaveDatabase::UndoStatement(bool rollBack)
{
    // The refusal's own words are what the user reads: a line that went down meanwhile only
    // makes this fail too, and the transaction is lost with it anyway.
    const QString savepoint = m_inGroup ? QStringLiteral("zave_group") : QStringLiteral("zave_statement");
    const QString sql = (rollBack ? QStringLiteral("ROLLBACK TO SAVEPOINT ") : QStringLiteral("RELEASE SAVEPOINT ")) +
                        savepoint;
    try {
        RunDirect(sql);
    } catch (const CDBException& e) {
        zave::log::Warning("database: " + sql.toStdString() + " failed: " + e.m_strError.toStdString());
    }
}

namespace {
QStringList LowerNames(const QStringList& names)
{
    QStringList lower;
    for (const QString& name : names)
        lower << name.section(u'.', -1).toLower();
    return lower;
}
}  // namespace

bool CZaveDatabase::HasSchema()
{
    if (!IsOpen())
        return false;
    const QSqlDatabase db = Handle();
    const QStringList tables = LowerNames(db.tables(QSql::Tables));
    const QStringList views = LowerNames(db.tables(QSql::Views));
    for (const schema::TableDdl& table : schema::Tables(m_engine)) {
        if (!tables.contains(table.name.toLower()))
            return false;
    }
    for (const schema::ViewDdl& view : schema::Views()) {
        if (!views.contains(view.name.toLower()))
            return false;
    }
    return true;
}

bool CZaveDatabase::CreateSchema()
{
    if (!IsOpen()) {
        m_lastError = QStringLiteral("The database is not open");
        return false;
    }
    QSqlDatabase db = Handle();
    const QStringList tables = LowerNames(db.tables(QSql::Tables));
    const QStringList views = LowerNames(db.tables(QSql::Views));
    if (!db.transaction()) {
        m_lastError = ErrorText(db.lastError());
        return false;
    }
    try {
        bool madeWhole = true;
        for (const schema::TableDdl& table : schema::Tables(m_engine)) {
            if (tables.contains(table.name.toLower())) {
                madeWhole = false;
                continue;
            }
            RunDirect(table.create);
            for (const QString& statement : table.after)
                RunDirect(statement);
        }
        // A database made whole here is of this program's schema.
        if (madeWhole)
            RunDirect(QStringLiteral("INSERT INTO SchemaVersion (version) VALUES (%1)").arg(kSchemaVersion));
        for (const schema::ViewDdl& view : schema::Views()) {
            if (!views.contains(view.name.toLower()))
                RunDirect(view.create);
        }
    } catch (const CDBException& e) {
        db.rollback();
        m_lastError = e.m_strError;
        ReportDatabaseError(dbtext::Text(dbtext::kSchemaNotCreated, e.m_strError),
                            e.m_strStatement);
        return false;
    }
    if (!db.commit()) {
        m_lastError = ErrorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

void CZaveDatabase::AppendPending(const PendingRecord& record)
{
    if (m_inTransaction)
        m_bufferedPending.push_back(EncodePendingRecord(record));
    else
        m_pendingFile->Append(record);
}
