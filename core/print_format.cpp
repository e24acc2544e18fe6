/*
 * Reads and writes one print layout, twelve integers stored as DWORD values, under a registry key
 * path below HKEY_LOCAL_MACHINE. Load starts from a default-built CPrintFormat and takes what the
 * key holds on top of it; Save writes all twelve back and logs each failure. Both walk
 * zave::settings::kPrintFormatValues by index, so that name list, the two values arrays and the
 * constructor's argument order must stay in step.
 */
#include "zave/core/print_format.h"

#include "zave/core/settings.h"
#include "zave/log.h"
#include "zave/registry.h"

#include <string>

CPrintFormat::CPrintFormat(int rows, int colums, int format, int speed, int rithmCh, int firstLead, int bkFormat,
                           int mmPermV, int measurementsBeat, int measurementsEcg, int measurementsTable,
                           int beatSelectColor)
    : m_RithmCh(rithmCh),
      m_Speed(speed),
      m_Rows(rows),
      m_Colums(colums),
      m_FirstLead(firstLead),
      m_Format(format),
      m_BkFormat(bkFormat),
      m_mmPermV(mmPermV),
      m_MeasurementsBeat(measurementsBeat),
      m_MeasurementsEcg(measurementsEcg),
      m_MeasurementsTable(measurementsTable),
      m_BeatSelectColor(beatSelectColor)
{
}

CPrintFormat CPrintFormat::Load(const char* keyPath)
{
    // Every slot starts at the default's value, so when the key cannot be opened the result is
    // exactly the default format.
    const CPrintFormat defaults;
    // In the registry order: Rows, Colums, Speed, RithmCh, FirstLead, Format, BkFormat,
    // mmPermV, MeasurementsBeat, MeasurementsEcg, MeasurementsTable, BeatSelectColor.
    DWORD values[12] = {
        static_cast<DWORD>(defaults.m_Rows),         static_cast<DWORD>(defaults.m_Colums),
        static_cast<DWORD>(defaults.m_Speed),        static_cast<DWORD>(defaults.m_RithmCh),
        static_cast<DWORD>(defaults.m_FirstLead),    static_cast<DWORD>(defaults.m_Format),
        static_cast<DWORD>(defaults.m_BkFormat),     static_cast<DWORD>(defaults.m_mmPermV),
        static_cast<DWORD>(defaults.m_MeasurementsBeat), static_cast<DWORD>(defaults.m_MeasurementsEcg),
        static_cast<DWORD>(defaults.m_MeasurementsTable), static_cast<DWORD>(defaults.m_BeatSelectColor),
    };
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
        for (int i = 0; i < 12; ++i)
            key.QueryDWORDValue(std::string(zave::settings::kPrintFormatValues[i]).c_str(), values[i]);
    } else {
        zave::log::Warning(std::string("Print format key ") + keyPath + " is missing; the default format is used");
    }
    const auto v = [&](int i) { return static_cast<int>(values[i]); };
    // The constructor takes format third and speed fourth, unlike the registry order, so v(5), the
    // stored Format, goes third and v(2), the stored Speed, fourth; swapping them would put a
    // stored speed into m_Format.
    return CPrintFormat(v(0), v(1), v(5), v(2), v(3), v(4), v(6), v(7), v(8), v(9), v(10), v(11));
}

void CPrintFormat::Save(const char* keyPath) const
{
    CRegKey key;
    // A key that cannot be opened is logged and nothing at all is written.
    if (const LONG result = key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_ALL_ACCESS); result != ERROR_SUCCESS) {
        zave::log::Error(std::string("Print format key ") + keyPath + " cannot be opened (error " +
                         std::to_string(result) + "); the format is not saved");
        return;
    }
    const int values[12] = {m_Rows,    m_Colums,  m_Speed,           m_RithmCh,         m_FirstLead,         m_Format,
                            m_BkFormat, m_mmPermV, m_MeasurementsBeat, m_MeasurementsEcg, m_MeasurementsTable,
                            m_BeatSelectColor};
    for (int i = 0; i < 12; ++i) {
        const std::string name(zave::settings::kPrintFormatValues[i]);
        // Each value is written on its own: a failed write is logged and the rest still go out, so
        // the key can end up holding a mix of old and new values. A negative int is stored as its
        // unsigned pattern, -1 as 4294967295.
        if (const LONG result = key.SetDWORDValue(name.c_str(), static_cast<DWORD>(values[i])); result != ERROR_SUCCESS)
            zave::log::Error(std::string("Print format value ") + keyPath + "\\" + name + " was not saved (error " +
                             std::to_string(result) + ")");
    }
}
