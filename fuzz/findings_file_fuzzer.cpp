// The findings file of a study ("c:\laudo\DB\<id>.txt", Windows profile text): its memos, its
// print flags and whether it was saved, as the report editor reads it back.
#include "zave/lodamir/findings_file.h"
#include "fuzz_support.h"
#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zave::report::CProfileFile file(fuzz::AsFile(data, size, "17.txt"));
    QString error;
    if (!file.Load(&error)) {
        fuzz::ErrorFeature("refused", error.toStdString());
        return 0;
    }
    zave::report::MemoLines memos;
    try {
        zave::report::ReadFindings(file, memos);
    } catch (const zave::report::ReportError& error) {
        // A count that is not a number: the editor says so and keeps the file.
        fuzz::ErrorFeature("refused", error.what());
        return 0;
    }
    std::size_t lines = 0;
    for (const QStringList& memo : memos)
        lines += std::size_t(memo.size());
    fuzz::Feature("lines", fuzz::Magnitude(lines));
    fuzz::Feature("saved", zave::report::FindingsSaved(file));
    const zave::report::PrintFlagSet flags = zave::report::ReadPrintFlags(file);
    for (std::size_t i = 0; i < flags.size(); ++i)
        fuzz::Feature("flag", i * 2 + flags[i]);
    // What the editor writes back of it reads back the same.
    zave::report::CProfileFile again(fuzz::Scratch() / "again.txt");
    zave::report::WriteFindings(again, memos, {});
    again.UpdateFile();
    zave::report::CProfileFile back(fuzz::Scratch() / "again.txt");
    if (!back.Load())
        std::abort();
    zave::report::MemoLines reread;
    zave::report::ReadFindings(back, reread);
    if (reread != memos)
        std::abort();
    return 0;
}
