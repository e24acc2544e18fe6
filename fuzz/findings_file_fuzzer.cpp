// The findings file of a study ("c:\laudo\DB\<id>.txt", Windows profile text): its memos, its
// print flags and whether it was saved, as the report editor reads it back.
#include "zave/lodamir/findings_file.h"
#include "fuzz_support.h"
#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

namespace {

using namespace zave::report;

// The sentences as the editor composes them, in a language of the editor and with the print
// flags the file holds, made of what the file's own sentences hold.
std::array<Sentence, kSentenceCount> SentencesOf(const CProfileFile& file, std::size_t size)
{
    const StoredSentences stored = ReadSentences(file);
    const auto text = [&stored](int s) { return stored[s].value_or(QString()); };
    SentenceInputs in;
    in.systolicBase = text(0);
    in.pasMaxima = text(1);
    in.padMaxima = text(2);
    in.fcSubMaxima = text(3);
    in.porcFcAlcanzada = text(4);
    in.capacityClass = text(kCapacitySentence);
    in.stDirection = text(kSTSentence);
    in.tForm = text(kTSentence);
    return ComposeSentences(TTranslate(int(size % 3)), in, ReadPrintFlags(file));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CProfileFile file(fuzz::AsFile(data, size, "17.txt"));
    QString error;
    if (!file.Load(&error)) {
        fuzz::ErrorFeature("refused", error.toStdString());
        return 0;
    }
    MemoLines memos;
    try {
        ReadFindings(file, memos);
    } catch (const ReportError& error) {
        // A count that is not a number: the editor says so and keeps the file.
        fuzz::ErrorFeature("refused", error.what());
        return 0;
    }
    std::size_t lines = 0;
    for (const QStringList& memo : memos)
        lines += std::size_t(memo.size());
    fuzz::Feature("lines", fuzz::Magnitude(lines));
    fuzz::Feature("saved", FindingsSaved(file));
    const PrintFlagSet flags = ReadPrintFlags(file);
    for (std::size_t i = 0; i < flags.size(); ++i)
        fuzz::Feature("flag", i * 2 + flags[i]);
    fuzz::Feature("marked", std::string_view(reinterpret_cast<const char*>(data), size).starts_with("\xEF\xBB\xBF"));
    // What the editor writes over the file reads back as the file gives back what it writes.
    const std::array<Sentence, kSentenceCount> sentences = SentencesOf(file, size);
    WriteFindings(file, memos, sentences);
    file.UpdateFile();
    CProfileFile back(file.Path());
    if (!back.Load())
        std::abort();
    MemoLines reread;
    ReadFindings(back, reread);
    for (std::size_t g = 0; g < memos.size(); ++g) {
        if (reread[g].size() != memos[g].size())
            std::abort();
        for (qsizetype i = 0; i < memos[g].size(); ++i) {
            if (reread[g][i] != file.ReadBack(memos[g][i]))
                std::abort();
        }
    }
    const StoredSentences stored = ReadSentences(back);
    for (int s = 0; s < kSentenceCount; ++s) {
        if (stored[s] != file.ReadBack(sentences[s].text))
            std::abort();
    }
    return 0;
}
