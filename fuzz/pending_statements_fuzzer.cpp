// The pending-statement file (sql_pend.dat): its records, and each record as an entry of the
// catalogue. An entry that decodes is encoded again and decodes to the same entry.
#include "fuzz_support.h"
#include "zave/database/pending_sql.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool complete = true;
    const std::vector<std::string> records =
        ReadStringRecords(std::string(reinterpret_cast<const char*>(data), size), &complete);
    fuzz::Feature(complete ? "complete" : "cut", fuzz::Magnitude(records.size()));
    for (const std::string& text : records) {
        QString reason;
        const std::optional<PendingRecord> record = DecodePendingRecord(text, &reason);
        if (!record) {
            fuzz::ErrorFeature("refused", reason.toStdString());
            continue;
        }
        fuzz::Feature("statement", fuzz::Hash(record->statement.toStdString()));
        const std::string encoded = EncodePendingRecord(*record);
        const std::optional<PendingRecord> again = DecodePendingRecord(encoded);
        if (!again || EncodePendingRecord(*again) != encoded)
            std::abort();
    }
    return 0;
}
