// The pending-statement file (sql_pend.dat): its records, and each record as an entry of the
// catalogue. An entry that decodes is encoded again and decodes to the same entry; the damaged
// stretches the reading steps over lie in order inside the bytes; and the entries read, written
// again one after the other, read back the same and whole.
#include "fuzz_support.h"
#include "zave/core/helpers.h"
#include "zave/database/pending_sql.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const PendingReading reading = ReadPendingRecords(bytes);
    fuzz::Feature(reading.damaged.empty() ? "whole" : "damaged", fuzz::Magnitude(reading.records.size()));
    std::uint64_t after = 0;
    for (const PendingDamagedStretch& stretch : reading.damaged) {
        if (stretch.length == 0 || stretch.offset < after || stretch.offset + stretch.length > size)
            std::abort();
        after = stretch.offset + stretch.length;
    }
    std::vector<std::string> entries;
    for (const std::string& text : reading.records) {
        QString reason;
        const std::optional<PendingRecord> record = DecodePendingRecord(text, &reason);
        if (!record) {
            fuzz::ErrorFeature("refused", reason.toStdString());
            continue;
        }
        fuzz::Feature("statement", fuzz::Hash(record->statement.toStdString()));
        fuzz::Feature(text.rfind("{\"crc\":", 0) == 0 ? "entry with its check" : "entry without a check");
        const std::string encoded = EncodePendingRecord(*record);
        const std::optional<PendingRecord> again = DecodePendingRecord(encoded);
        if (!again || EncodePendingRecord(*again) != encoded)
            std::abort();
        entries.push_back(text);
    }
    const PendingReading rewritten = ReadPendingRecords(zave::core::EncodePendingRecords(entries));
    if (rewritten.records != entries || !rewritten.damaged.empty())
        std::abort();
    return 0;
}
