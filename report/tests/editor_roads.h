#pragma once
// The report editor's roads for tests: the editor opened over hand-made exchange, findings and
// print-flag files, a person's actions, its close, and the findings' bytes after.

#include "fixtures.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zave::report::fixtures {

struct Opened {
    EditorFolder folder;
    QStringList messages;
    std::unique_ptr<StressReport> report;

    explicit Opened(const std::string& exchange, const std::string& trend = TrendFile())
    {
        if (!exchange.empty())
            folder.WriteExchange(exchange);
        if (!trend.empty())
            folder.WriteTrend(trend);
    }
    bool Open()
    {
        report = std::make_unique<StressReport>(folder.paths);
        report->SetMessageSink([this](const QString& text) { messages.append(text); });
        return report->FormShow();
    }
    QString Text(const char* name) const { return report->Text(QString::fromLatin1(name)); }
    bool Close()
    {
        QString error;
        const bool saved = report->SaveOnClose(&error);
        if (!saved)
            messages.append(error);
        report->FinishClose();
        return saved;
    }
    CProfileFile Findings(const std::string& id) const
    {
        CProfileFile file(folder.Findings(id));
        EXPECT_TRUE(file.Load());
        return file;
    }
};

inline const std::string kAllFlags = "[Config]\r\nPrintPA=1\r\nPrintFC=1\r\nPrintCapacidadFisica=1\r\nPrintST=1\r\nPrint_T=1\r\n";
inline const std::string kNoFlags = "[Config]\r\nPrintPA=0\r\nPrintFC=0\r\nPrintCapacidadFisica=0\r\nPrintST=0\r\nPrint_T=0\r\n";

// The bytes of a findings file with some keys written over.
inline std::string WrittenOver(const std::string& bytes, const std::vector<std::pair<const char*, const char*>>& keys)
{
    CProfileFile file{std::filesystem::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    for (const auto& [key, value] : keys)
        file.WriteString("Laudo", key, QString::fromUtf8(value));
    return file.Bytes();
}

// The exchange file of the 45-year-old man with some of its values as the program gives them
// now ("VO2ConsMax" is written as " 10.5").
inline std::string StudyWith(const std::vector<std::pair<std::string, std::string>>& values, int language = 0)
{
    std::string exchange = ExchangeFile("si", language);
    for (const auto& [key, value] : values) {
        const std::size_t at = exchange.find("\r\n" + key + "=") + 2;
        const std::size_t end = exchange.find("\r\n", at);
        exchange.replace(at, end - at, key + "=" + value);
    }
    return exchange;
}

// Opens the editor over the findings `bytes` (the program's file of a new study when empty) where
// the print flags are `flags`, lets `act` do what a person does and closes it; the findings'
// bytes after.
inline std::string ClosedOver(const std::string& exchange, const std::string& flags, const std::string& bytes,
                       const std::function<void(StressReport&)>& act = {})
{
    Opened o(exchange);
    WriteBytes(o.folder.paths.configFile, flags);
    WriteBytes(o.folder.Findings("17"), bytes.empty() ? std::string("[Laudo]\r\nSave=No\r\n") : bytes);
    EXPECT_TRUE(o.Open()) << o.messages.join("\n").toStdString();
    if (act)
        act(*o.report);
    EXPECT_TRUE(o.Close());
    EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("\n").toStdString();
    return ReadBytes(o.folder.Findings("17"));
}

inline QString KeyOf(const std::string& bytes, const char* key)
{
    CProfileFile file{std::filesystem::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    return file.ReadString("Laudo", key);
}

// The bytes without one line.
inline std::string Without(std::string bytes, const std::string& line)
{
    const std::size_t at = bytes.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return at == std::string::npos ? bytes : bytes.erase(at, line.size());
}

inline void TypeConclusion(StressReport& r)
{
    r.SetMemo(12, {QStringLiteral("Exercise test negative for ischaemia")});
}

}  // namespace zave::report::fixtures
