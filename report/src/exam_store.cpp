/*
 * Keeps exam records in an SQLite table through a named Qt SQL connection that each ExamStore
 * owns. The constructor takes a distinct connection name from a process-wide counter, so several
 * stores can be open at once. Open creates the table and index if they are missing and must
 * succeed before any query. Each query checks IsOpen and returns an empty optional otherwise. Open
 * calls Close first, so opening again replaces the previous file.
 */
#include "zave/lodamir/exam_store.h"

#include "zave/lodamir/number_text.h"

#include <zave/paths.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <cmath>

namespace zave::report {

namespace {

// The columns the editor knows; the memo columns are bound to the findings memos.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS laudo ("
    "Exame DOUBLE, ID VARCHAR(10), NomeDoPaciente VARCHAR(30), "
    "MotivoDoTeste TEXT, MedicamentoEmUso TEXT, Historico TEXT, FatoresDeRisco TEXT, "
    "SintomasAntesDoTeste TEXT, Devido TEXT, ComportamentoDaPA TEXT, SintomasDuranteTeste TEXT, "
    "AntesTeste TEXT, AposTeste TEXT, Arritmias TEXT, DisturbioDeConducao TEXT, Conclusao TEXT, "
    "Comentario TEXT, TesteRealizado TEXT, PressaoSistolica VARCHAR(5), PressaoDiastolica VARCHAR(5), "
    "Preconizada VARCHAR(5))";
// The queries below sort by Exame and look it up.
constexpr const char* kCreateIndex = "CREATE INDEX IF NOT EXISTS laudo_exame ON laudo (Exame)";

// This counter is atomic so stores built on different threads still get distinct names. It is
// incremented before use, so the first name is Laudo-1.
std::atomic<int> g_connectionCount{0};

}  // namespace

ExamStore::ExamStore() : connection_(QStringLiteral("Laudo-%1").arg(++g_connectionCount)) {}

ExamStore::~ExamStore()
{
    Close();
}

std::filesystem::path ExamStore::DefaultFile()
{
    return paths::MapWindowsPath("c:\\laudo\\Laudo.sqlite");
}

bool ExamStore::Open(const std::filesystem::path& file, QString* error)
{
    // Closing first frees the connection name before addDatabase registers it again.
    Close();
    std::error_code ec;
    // The error code is not checked; a failure shows up later when db.open fails.
    std::filesystem::create_directories(file.parent_path(), ec);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(QString::fromStdString(file.string()));
        QString message;
        bool ok = db.open();
        if (!ok) {
            message = db.lastError().text();
        } else {
            QSqlQuery query(db);
            ok = query.exec(QString::fromLatin1(kCreateTable)) && query.exec(QString::fromLatin1(kCreateIndex));
            if (!ok)
                message = query.lastError().text();
        }
        if (ok)
            return true;
        if (error)
            *error = message.isEmpty() ? QStringLiteral("The database \"Laudo\" could not be opened.") : message;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    return false;
}

void ExamStore::Close()
{
    // Without a connection of this name there is nothing to close, so calling Close twice, as
    // Close followed by the destructor does, is harmless.
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool ExamStore::IsOpen() const
{
    // Passing false stops a closed connection from being reopened just to ask whether it is open.
    return QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

// Returns one more than the highest Exame, or 1 for an empty table. If the highest value is 41,
// the result is 42. Values above 2147483646 in size give no code, so the result never exceeds
// 2147483647.
std::optional<long long> ExamStore::NextExamCode() const
{
    if (!IsOpen())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral("SELECT Exame FROM laudo ORDER BY Exame DESC LIMIT 1")))
        return std::nullopt;
    if (!query.next())
        return 1;
    bool ok = false;
    const double last = query.value(0).toDouble(&ok);
    // SQLite sorts NULL last in descending order, so a NULL here means every Exame is NULL. A NULL
    // counts as 0 and yields 1. Any other unreadable value gives no code.
    if (!ok && !query.value(0).isNull())
        return std::nullopt;
    const double rounded = RoundHalfEven(ok ? last : 0.0);
    if (!std::isfinite(rounded) || std::fabs(rounded) > 2147483646.0)
        return std::nullopt;
    return static_cast<long long>(rounded) + 1;
}

std::optional<double> ExamStore::FindExam(const QString& studyId) const
{
    if (!IsOpen())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral("SELECT Exame FROM laudo WHERE ID = ?"));
    query.addBindValue(studyId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    // If several rows share the ID, the first one returned wins.
    return query.value(0).toDouble();
}

std::optional<double> ExamStore::FirstExam() const
{
    if (!IsOpen())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral("SELECT Exame FROM laudo ORDER BY Exame LIMIT 1")) || !query.next())
        return std::nullopt;
    return query.value(0).toDouble();
}

}  // namespace zave::report
