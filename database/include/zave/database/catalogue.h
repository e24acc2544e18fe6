#pragma once
// The catalogue of named statements. Every statement the program runs on the database is
// here, with the kinds of its arguments; a call "{call Name(?,?)}" or a pending entry names
// one of them and gives the values, which are always bound, never put into the text.

#include "zave/database/database_settings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class SqlParam {
    Int,       // 32-bit integer
    Double,    // floating-point number
    Text,      // text, stored as given
    DateTime,  // date and time (seconds)
    Filter,    // text a column must contain: empty matches everything, case and the accents
               // of Spanish and Portuguese names are ignored
    Binary,    // bytes, stored as given (never in the pending file)
};

struct CatalogueStatement {
    QString name;
    std::vector<SqlParam> params;
    // Portable text: ":1", ":2" ... name the arguments (each may appear more than once);
    // {FOLD(x)}, {MATCH(x, :n)} and {DATETEXT(x)} are written per engine.
    QString text;
    QStringList columns;     // result columns in order; empty for a statement without rows
    QString view;            // the view the statement reads, created again if it is missing
    bool pendingAllowed = false;  // may stand in the pending-statement file
    // On PostgreSQL its values and rows travel in the server's binary form (bytes as they are,
    // not as escaped text): the statements of large byte values.
    bool binary = false;
};

// The statement of that name (names compare without regard to case), or null.
const CatalogueStatement* FindStatement(const QString& name);

// Every statement, for the tests and the schema.
const std::vector<CatalogueStatement>& AllStatements();

// "{call Name}", "{call Name()}" or "{call Name(?,?,...)}": the name, when the text is such
// a call and its arguments are all markers for bound values. Any literal in the text is
// refused, so no value can reach the SQL text this way.
struct ParsedCall {
    QString name;
    int markers = 0;
};
std::optional<ParsedCall> ParseCallEscape(const QString& text);

// The statement's text for an engine with its arguments as positional markers, and for each
// marker the index of the argument it takes.
struct PreparedText {
    QString sql;
    std::vector<int> argumentOfMarker;
};
// The order of a version a study's history of a kind records next, after every one it holds and
// not before the database's clock in microseconds: an expression of the study's key and the
// kind's name, as `study` and `kind` give them. A statement of the catalogue writes it
// "{NEXTSTOREORDER(study, kind)}".
QString NextStoreOrderSql(const QString& study, const QString& kind, DatabaseEngine engine);
PreparedText PrepareText(const CatalogueStatement& statement, DatabaseEngine engine);

// How a filter text is matched: the same folding the SQL applies to the column.
QString FoldForSearch(const QString& text);
// The LIKE pattern of a filter: "%" for an empty filter, else the folded text with its
// wildcards escaped, between two "%".
QString ContainsPattern(const QString& filter);
