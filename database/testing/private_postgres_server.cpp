/*
 * Builds a throwaway PostgreSQL server for tests. It finds the newest installed server programs,
 * runs initdb in a fresh folder under /tmp with the user from ZAVE_TEST_PG_USER and its password
 * from PGPASSFILE, starts the server on a free loopback port and creates the zave database. Every
 * step goes through Run, which executes a shell command inside the folder, as the postgres user
 * when the process is root, and stores a failure together with the server log in error_. Start,
 * Stop, CopyData and PutBackData act on the folder's data directory, and the destructor stops a
 * running server and removes the folder.
 */
#include "zave/testing/private_postgres_server.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zave::testing {

namespace {

namespace fs = std::filesystem;

std::string EnvText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The password of `user` in the password file: the field after the fourth colon of its line.
std::string PasswordOf(const std::string& file, const std::string& user)
{
    // The first line whose fourth field is the user or "*" and whose remainder is not empty wins;
    // the remainder keeps any further colons, so "h:p:d:u:a:b" gives "a:b". A missing file gives
    // an empty result.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (fields.size() < 4 && std::getline(parts, field, ':'))
            fields.push_back(field);
        std::string rest;
        std::getline(parts, rest);
        if (fields.size() == 4 && (fields[3] == user || fields[3] == "*") && !rest.empty())
            return rest;
    }
    return {};
}

std::string ServerPrograms()
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb", ec))
            found.push_back(entry.path() / "bin");
    if (found.empty())
        return {};
    // Sorted by the numeric name of each bin folder's parent, so 16 is chosen over 14 and over 9.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.back().string();
}

// A port of the loopback address that nothing listens on now.
int FreePort()
{
    // Binding port 0 lets the system pick a port; the socket closes before returning, so only the
    // number is kept, and 0 means failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

PrivatePostgresServer::PrivatePostgresServer()
{
    const std::string user = EnvText("ZAVE_TEST_PG_USER");
    const std::string password = PasswordOf(EnvText("PGPASSFILE"), user);
    bin_ = ServerPrograms();
    if (user.empty() || password.empty()) {
        error_ = "no test server is given (ZAVE_TEST_PG_USER and its line in PGPASSFILE)";
        return;
    }
    if (bin_.empty()) {
        error_ = "the PostgreSQL server programs are not installed";
        return;
    }
    char folder[] = "/tmp/zave-pg-private-XXXXXX";
    if (!::mkdtemp(folder)) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = folder;
    // initdb and the server refuse to run as root, so under root the folder goes to the postgres
    // user and every command runs through runuser.
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(folder, postgres->pw_uid, postgres->pw_gid) != 0) {
            error_ = "the folder cannot be given to the postgres user";
            return;
        }
        runAs_ = "runuser -u postgres -- ";
    }
    const fs::path passwordFile = folder_ / "pwfile";
    {
        std::ofstream out(passwordFile);
        out << password << '\n';
    }
    ::chmod(passwordFile.c_str(), 0600);
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (::chown(passwordFile.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            error_ = "the password file cannot be given to the postgres user";
            return;
        }
    }
    // The password reaches initdb only through the file, which is removed right after; with
    // scram-sha-256, every connection then needs the password from PGPASSFILE.
    const bool made = Run(bin_ + "/initdb -D " + (folder_ / "data").string() + " -U " + user + " --pwfile=" +
                          passwordFile.string() + " -A scram-sha-256 -E UTF8 --locale=C >" +
                          (folder_ / "initdb.log").string() + " 2>&1");
    fs::remove(passwordFile);
    if (!made)
        return;

    settings_.engine = DatabaseEngine::PostgreSQL;
    settings_.host = QStringLiteral("127.0.0.1");
    // Chosen before Start, which passes it to the server with -p.
    settings_.port = FreePort();
    settings_.user = QString::fromStdString(user);
    settings_.databaseName = QStringLiteral("zave");
    if (!Start())
        return;
    const QString name = QStringLiteral("zave_private_server_maintenance");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(settings_.host);
        db.setPort(settings_.port);
        db.setUserName(settings_.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            error_ = db.lastError().text().toStdString();
        } else {
            QSqlQuery create(db);
            if (!create.exec(QStringLiteral("CREATE DATABASE zave")))
                error_ = create.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

PrivatePostgresServer::~PrivatePostgresServer()
{
    if (folder_.empty())
        return;
    // postmaster.pid exists only while the server runs, so a server that never started is not
    // stopped.
    if (fs::exists(folder_ / "data" / "postmaster.pid"))
        Stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool PrivatePostgresServer::Run(const std::string& command)
{
    // The command is wrapped in single quotes, so it must contain none itself.
    const std::string line = "cd " + folder_.string() + " && " + runAs_ + "sh -c '" + command + "'";
    const int status = std::system(line.c_str());
    if (status == 0)
        return true;
    // The server log is added to the error even when a command other than a server start failed.
    std::ifstream log(folder_ / "server.log");
    std::stringstream text;
    text << log.rdbuf();
    error_ = "failed (" + std::to_string(status) + "): " + command + "\n" + text.str();
    return false;
}

bool PrivatePostgresServer::Stop()
{
    // -w waits up to 60 seconds for the stop; -m fast ends open sessions instead of waiting for
    // them.
    return Run(bin_ + "/pg_ctl -D " + (folder_ / "data").string() + " -w -t 60 -m fast stop >/dev/null");
}

bool PrivatePostgresServer::Start()
{
    // -k puts the Unix socket in the folder, listen_addresses keeps TCP on loopback, and fsync=off
    // skips syncing writes to disk.
    return Run(bin_ + "/pg_ctl -D " + (folder_ / "data").string() + " -l " + (folder_ / "server.log").string() +
               " -w -t 60 -o \"-c listen_addresses=127.0.0.1 -p " + std::to_string(settings_.port) + " -k " +
               folder_.string() + " -c fsync=off\" start >/dev/null");
}

bool PrivatePostgresServer::CopyData(const std::string& name)
{
    // Replaces any earlier copy called name with the data directory as it is now; PutBackData does
    // the reverse.
    return Run("rm -rf " + (folder_ / name).string() + " && cp -a " + (folder_ / "data").string() + " " +
               (folder_ / name).string());
}

bool PrivatePostgresServer::PutBackData(const std::string& name)
{
    return Run("rm -rf " + (folder_ / "data").string() + " && cp -a " + (folder_ / name).string() + " " +
               (folder_ / "data").string());
}

}  // namespace zave::testing
