#pragma once
// A test database with the English texts loaded, and what the tests of the database dialogs
// share: refusing inserts on purpose, reading the pending file, adding rows.

#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/resources.h"

#include <memory>

#include <vector>

namespace uitest {

// The English language library for the lifetime of the object.
class EnglishTexts {
public:
    EnglishTexts();
    ~EnglishTexts();
};

// The language library `library` for the lifetime of the object; the one before comes back after.
class TextsOf {
public:
    explicit TextsOf(const char* library);
    ~TextsOf();
    TextsOf(const TextsOf&) = delete;
    TextsOf& operator=(const TextsOf&) = delete;

private:
    std::shared_ptr<const zave::resources::LanguageLibrary> before_;
};

class UiDatabaseTest : public dbtest::DatabaseTest {
protected:
    void SetUp() override;

    // Makes the database refuse every insert into the table, as a busy or broken database
    // would, until AcceptInserts.
    void RefuseInserts(const QString& table);
    void AcceptInserts(const QString& table);
    // The same for deleting rows of the table.
    void RefuseDeletes(const QString& table);
    void AcceptDeletes(const QString& table);
    // The records of the pending file, decoded.
    std::vector<PendingRecord> PendingRecords();

    int Insert(const QString& sql, const QVariantList& values);
    int AddProfession(const QString& name);
    int AddTitle(const QString& name);
    int AddOperator(const QString& first, const QString& family, const QString& dni, int titleId = 0);

    EnglishTexts texts_;

private:
    void Refuse(const QString& table, const char* event);
    void Accept(const QString& table, const char* event);
};

}  // namespace uitest
