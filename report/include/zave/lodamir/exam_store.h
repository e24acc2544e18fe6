#pragma once
// The editor's own exam table ("laudo", in the database "Laudo": one SQLite file under the
// data root). The editor only reads it: the next exam code and the exam of a study id.

#include <QString>

#include <filesystem>
#include <optional>

namespace zave::report {

class ExamStore {
public:
    ExamStore();
    ~ExamStore();
    ExamStore(const ExamStore&) = delete;
    ExamStore& operator=(const ExamStore&) = delete;

    // The database file of the alias "Laudo".
    static std::filesystem::path DefaultFile();

    // Connects to the database, creating the file and the exam table when missing. False with
    // the engine's message when that fails.
    bool Open(const std::filesystem::path& file, QString* error);
    void Close();
    bool IsOpen() const;

    // The next exam code: 1 for an empty table, else the largest code as a whole number plus 1.
    // Nothing when the query fails or the code is out of range.
    std::optional<long long> NextExamCode() const;
    // The exam code of the first row whose study id is the given text.
    std::optional<double> FindExam(const QString& studyId) const;
    // The code of the table's first exam in index order; nothing for an empty table.
    std::optional<double> FirstExam() const;

private:
    QString connection_;
};

}  // namespace zave::report
