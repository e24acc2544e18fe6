/*
 * Gives each test its own PostgreSQL database on the server named by the ZAVE_TEST_PG_* variables.
 * The constructor creates a uniquely named database through a short maintenance connection, and
 * the destructor drops it only if the create succeeded. WriteProgramSettings points the program's
 * registry settings at that database. error_ explains a missing server or a failed create.
 */
#include "zave/testing/postgres_test_database.h"

#include "zave/registry.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zave::testing {

namespace {

std::atomic<int> databaseCounter{0};

QString Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

}  // namespace

// Runs one statement on the server's postgres database over its own connection and returns the
// error text, empty on success.
std::string Maintenance(const DatabaseSettings& s, const QString& sql, const QVariantList& values)
{
    const QString name = QStringLiteral("zave_test_maintenance");
    std::string error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (db.open()) {
            QSqlQuery q(db);
            bool done = false;
            if (values.isEmpty()) {
                done = q.exec(sql);  // statements on databases cannot be prepared
            } else if (q.prepare(sql)) {
                for (const QVariant& value : values)
                    q.addBindValue(value);
                done = q.exec();
            }
            if (!done)
                error = q.lastError().text().toStdString();
        } else {
            error = db.lastError().text().toStdString();
        }
        db.close();
    }
    // Called after the block closes, once no QSqlDatabase handle to the connection is left, as Qt
    // requires.
    QSqlDatabase::removeDatabase(name);
    return error;
}

bool PostgresTestDatabase::ServerGiven() { return !Env("ZAVE_TEST_PG_HOST").isEmpty(); }

PostgresTestDatabase::PostgresTestDatabase()
{
    settings_.engine = DatabaseEngine::PostgreSQL;
    settings_.host = Env("ZAVE_TEST_PG_HOST");
    // An unset port variable gives 0.
    settings_.port = Env("ZAVE_TEST_PG_PORT").toInt();
    settings_.user = Env("ZAVE_TEST_PG_USER");
    // The process id plus a counter that each object increments keeps names apart across parallel
    // test programs and within one.
    settings_.databaseName = QStringLiteral("zave_doc_test_%1_%2").arg(::getpid()).arg(databaseCounter.fetch_add(1));
    if (settings_.host.isEmpty()) {
        error_ = "no test server is given (ZAVE_TEST_PG_HOST is not set)";
        return;
    }
    error_ = Maintenance(settings_, QStringLiteral("CREATE DATABASE %1").arg(settings_.databaseName));
    created_ = error_.empty();
}

PostgresTestDatabase::~PostgresTestDatabase()
{
    // Only a database this object created is dropped; FORCE ends sessions still connected to it.
    if (created_)
        Maintenance(settings_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(settings_.databaseName));
}

void PostgresTestDatabase::WriteProgramSettings() const
{
    CRegKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsKey);
    key.SetStringValue("DatabaseEngine", "PostgreSQL");
    key.SetStringValue("DatabaseServer", settings_.host.toStdString().c_str());
    key.SetDWORDValue("DatabasePort", DWORD(settings_.port));
    key.SetStringValue("DatabaseName", settings_.databaseName.toStdString().c_str());
    key.SetStringValue("DatabaseUser", settings_.user.toStdString().c_str());
}

}  // namespace zave::testing
