#pragma once
// A stretch of the recording kept when the study is saved, in frames (1 frame = 1 ms).

#include "wintypes.h"

class CStoreZone {
public:
    CStoreZone() = default;
    explicit CStoreZone(DWORD position) : m_Start(position) {}
    CStoreZone(DWORD a, DWORD b) { SetRange(a, b); }

    DWORD GetStart() const { return m_Start; }
    DWORD GetEnd() const { return m_End; }
    int GetLength() const { return int(m_End - m_Start); }
    BOOL Contains(DWORD position) const { return m_Start <= position && position <= m_End; }

    // A position on the wrong side of the other end swaps the two ends.
    void SetEnd(DWORD position);
    void SetStart(DWORD position);
    void SetRange(DWORD a, DWORD b);

private:
    DWORD m_Start = 0;
    DWORD m_End = DWORD(-1);  // an open zone
};
