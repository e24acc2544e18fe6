#pragma once
// A stretch of the recording kept when the study is saved, in frames (1 frame = 1 ms).

#include "zave/wintypes.h"
#include "zave/archive.h"

#include <string_view>

class CStoreZone : public zave::Serial<CStoreZone> {
public:
    static constexpr std::string_view kClassName = "CStoreZone";
    static constexpr WORD kSchema = 1;
    // The end of a zone still being recorded.
    static constexpr DWORD kOpenEnd = DWORD(-1);

    CStoreZone() = default;
    explicit CStoreZone(DWORD position) : m_Start(position) {}
    CStoreZone(DWORD a, DWORD b) { SetRange(a, b); }

    DWORD GetStart() const { return m_Start; }
    DWORD GetEnd() const { return m_End; }
    BOOL IsOpen() const { return m_End == kOpenEnd; }
    // Frames from start up to, not including, end.
    int GetLength() const { return int(m_End - m_Start); }
    // Both ends count as inside.
    BOOL Contains(DWORD position) const { return m_Start <= position && position <= m_End; }

    // A position on the wrong side of the other end swaps the two ends.
    void SetEnd(DWORD position);
    void SetStart(DWORD position);
    void SetRange(DWORD a, DWORD b);

    // DWORD start, then DWORD end.
    void Serialize(zave::CArchive& ar) override;

private:
    DWORD m_End = kOpenEnd;
    DWORD m_Start = 0;
};
