#pragma once
// How a 12-lead ECG page is laid out: rows and columns of lead cells, first lead, rhythm strip,
// speed, gain, grid and the measurement pages that follow. A format never changes once made: a
// changed format is a new object.


class CPrintFormat {
public:
    static constexpr int kNoRhythmStrip = 0xFFFF;
    static constexpr int kD2V2V5Layout = 256;  // FirstLead value of the three-lead layout

    // The defaults: 3 x 4 cells from the first channel, rhythm strip of the second channel,
    // 25 mm/s, 10 mm/mV, light grid, no measurement pages.
    CPrintFormat() = default;
    // The arguments come in this order, which is neither the member order nor the registry's.
    CPrintFormat(int rows, int colums, int format, int speed, int rithmCh, int firstLead, int bkFormat,
                 int mmPermV, int measurementsBeat, int measurementsEcg, int measurementsTable, int beatSelectColor);
    virtual ~CPrintFormat() = default;
    CPrintFormat(const CPrintFormat&) = default;
    CPrintFormat& operator=(const CPrintFormat&) = default;

    int GetRithmCh() const { return m_RithmCh; }
    int GetSpeed() const { return m_Speed; }
    int GetRows() const { return m_Rows; }
    int GetColums() const { return m_Colums; }
    int GetFirstLead() const { return m_FirstLead; }
    int GetFormat() const { return m_Format; }
    int GetBkFormat() const { return m_BkFormat; }
    int GetmmPermV() const { return m_mmPermV; }
    int GetMeasurementsBeat() const { return m_MeasurementsBeat; }
    int GetMeasurementsEcg() const { return m_MeasurementsEcg; }
    int GetMeasurementsTable() const { return m_MeasurementsTable; }
    int GetBeatSelectColor() const { return m_BeatSelectColor; }

    // Reads the twelve values of the key (a path under HKEY_LOCAL_MACHINE); a missing key or
    // value leaves the default of that value.
    static CPrintFormat Load(const char* keyPath);
    // Writes the twelve values into the existing key, which is not created; a key that cannot
    // be opened or a value that cannot be written is reported in the log.
    void Save(const char* keyPath) const;

    bool operator==(const CPrintFormat&) const = default;

private:
    int m_RithmCh = 1;
    int m_Speed = 25;
    int m_Rows = 3;
    int m_Colums = 4;
    int m_FirstLead = 0;
    int m_Format = 1;
    int m_BkFormat = 0xE00;
    int m_mmPermV = 100;
    int m_MeasurementsBeat = 0;
    int m_MeasurementsEcg = 0;
    int m_MeasurementsTable = 0;
    int m_BeatSelectColor = 0;
};
