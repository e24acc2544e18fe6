// Writing the catalogue's portable texts for one engine, and the search folding shared by the
// SQL and the values bound to it.

#include "zave/database/catalogue.h"

#include <QRegularExpression>

namespace {

// The accented letters of Spanish and Portuguese names and the letter each folds to.
struct Fold {
    const char16_t* from;
    char16_t to;
};
constexpr Fold kFolds[] = {
    {u"ÁÀÂÃÄáàâãä", u'a'}, {u"ÉÈÊËéèêë", u'e'}, {u"ÍÌÎÏíìîï", u'i'},
    {u"ÓÒÔÕÖóòôõö", u'o'}, {u"ÚÙÛÜúùûü", u'u'}, {u"Çç", u'c'},
    {u"Ññ", u'n'},
};

QChar FoldChar(QChar c)
{
    for (const Fold& fold : kFolds) {
        for (const char16_t* p = fold.from; *p; ++p) {
            if (c.unicode() == *p)
                return QChar(fold.to);
        }
    }
    if (c.unicode() >= 'A' && c.unicode() <= 'Z')
        return QChar(c.unicode() + ('a' - 'A'));
    return c;
}

// The SQL that folds an expression as FoldChar does: SQLite calls the program's own function
// (its lower() knows ASCII only), PostgreSQL maps the same letters with translate().
QString FoldSql(const QString& expression, DatabaseEngine engine)
{
    if (engine == DatabaseEngine::SQLite)
        return QStringLiteral("zave_fold(%1)").arg(expression);
    QString from;
    QString to;
    for (const Fold& fold : kFolds) {
        for (const char16_t* p = fold.from; *p; ++p) {
            from += QChar(*p);
            to += QChar(fold.to);
        }
    }
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        from += QChar(c);
        to += QChar(c + (u'a' - u'A'));
    }
    return QStringLiteral("translate(%1, '%2', '%3')").arg(expression, from, to);
}

QString DateTextSql(const QString& expression, DatabaseEngine engine)
{
    if (engine == DatabaseEngine::PostgreSQL)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS')").arg(expression);
    return expression;
}

QString PostgresType(SqlParam param)
{
    switch (param) {
    case SqlParam::Int: return QStringLiteral("integer");
    case SqlParam::Double: return QStringLiteral("double precision");
    case SqlParam::DateTime: return QStringLiteral("timestamp");
    case SqlParam::Binary: return QStringLiteral("bytea");
    case SqlParam::Text:
    case SqlParam::Filter: return QStringLiteral("varchar");
    }
    return QStringLiteral("varchar");
}

QString ExpandMacros(QString text, DatabaseEngine engine)
{
    static const QRegularExpression match(QStringLiteral(R"(\{MATCH\(([^,{}]+),\s*(:\d+)\)\})"));
    static const QRegularExpression fold(QStringLiteral(R"(\{FOLD\(([^{}]+)\)\})"));
    static const QRegularExpression dateText(QStringLiteral(R"(\{DATETEXT\(([^{}]+)\)\})"));
    static const QRegularExpression nextOrder(QStringLiteral(R"(\{NEXTSTOREORDER\(([^,{}]+),\s*([^,{}]+)\)\})"));
    for (auto m = nextOrder.match(text); m.hasMatch(); m = nextOrder.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     NextStoreOrderSql(m.captured(1).trimmed(), m.captured(2).trimmed(), engine));
    for (auto m = match.match(text); m.hasMatch(); m = match.match(text)) {
        const QString arg = m.captured(2);
        const QString sql = QStringLiteral("(%1 = '%' OR %2 LIKE %1 ESCAPE '!')")
                                .arg(arg, FoldSql(m.captured(1).trimmed(), engine));
        text.replace(m.capturedStart(), m.capturedLength(), sql);
    }
    for (auto m = fold.match(text); m.hasMatch(); m = fold.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), FoldSql(m.captured(1).trimmed(), engine));
    for (auto m = dateText.match(text); m.hasMatch(); m = dateText.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     DateTextSql(m.captured(1).trimmed(), engine));
    return text;
}

}  // namespace

QString NextStoreOrderSql(const QString& study, const QString& kind, DatabaseEngine engine)
{
    // After every version the history of the kind holds, and never before the database's clock in
    // microseconds (SQLite's counts in milliseconds): a workstation of the build before this one
    // orders its stores by that clock, and where a put-back lost its copy's version it takes one of
    // a lower order for one stored before its own, and writes over it. The latest is read through
    // the index of the order, whatever the server knows of the table.
    const QString latest = QStringLiteral("COALESCE((SELECT o.StoreOrder FROM StudySideStores AS o WHERE "
                                          "o.EstudioID = %1 AND o.Kind = %2 ORDER BY o.StoreOrder DESC LIMIT 1), 0) + 1")
                               .arg(study, kind);
    if (engine == DatabaseEngine::PostgreSQL)
        return QStringLiteral("GREATEST(CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000000 AS BIGINT), %1)")
            .arg(latest);
    return QStringLiteral("MAX(CAST((julianday('now') - 2440587.5) * 86400000000.0 AS INTEGER), %1)").arg(latest);
}

QString FoldForSearch(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text)
        folded += FoldChar(c);
    return folded;
}

QString ContainsPattern(const QString& filter)
{
    if (filter.isEmpty())
        return QStringLiteral("%");
    QString pattern = QStringLiteral("%");
    for (QChar c : FoldForSearch(filter)) {
        if (c == u'!' || c == u'%' || c == u'_')
            pattern += u'!';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

PreparedText PrepareText(const CatalogueStatement& statement, DatabaseEngine engine)
{
    const QString text = ExpandMacros(statement.text, engine);
    PreparedText prepared;
    prepared.sql.reserve(text.size() + 32);
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            inQuote = !inQuote;
            prepared.sql += c;
            continue;
        }
        if (!inQuote && c == u':' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
            const int argument = text.mid(i + 1, end - i - 1).toInt() - 1;
            prepared.argumentOfMarker.push_back(argument);
            if (engine == DatabaseEngine::PostgreSQL && argument >= 0 &&
                argument < static_cast<int>(statement.params.size())) {
                // The server must know each argument's type, also where nothing else tells it
                // (":1 = '%'").
                prepared.sql += QStringLiteral("CAST(? AS %1)").arg(PostgresType(statement.params[argument]));
            } else {
                prepared.sql += u'?';
            }
            i = end - 1;
            continue;
        }
        prepared.sql += c;
    }
    return prepared;
}

std::optional<ParsedCall> ParseCallEscape(const QString& input)
{
    static const QRegularExpression call(
        QStringLiteral(R"(^\{\s*call\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(([^()]*)\))?\s*\}$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareName(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
    const QString text = input.trimmed();
    if (bareName.match(text).hasMatch())
        return ParsedCall{text, -1};
    const auto m = call.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    ParsedCall parsed{m.captured(1), 0};
    const QString args = m.captured(2).trimmed();
    if (args.isEmpty())
        return parsed;
    for (const QString& arg : args.split(u',')) {
        if (arg.trimmed() != QStringLiteral("?"))
            return std::nullopt;
        ++parsed.markers;
    }
    return parsed;
}
