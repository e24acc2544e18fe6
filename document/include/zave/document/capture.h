#pragma once
// Tags and bookmarks: named positions of the recording. A tag (CCapture) is set by the user; a
// bookmark (CBookMark) marks where the sampler reported lost data. Positions are frame indexes.

#include "zave/wintypes.h"
#include "zave/archive.h"

#include <string>
#include <string_view>

class CCapture : public zave::Serial<CCapture> {
public:
    static constexpr std::string_view kClassName = "CCapture";
    static constexpr WORD kSchema = 1;

    CCapture() = default;
    CCapture(std::string description, DWORD position) : m_Description(std::move(description)), m_Position(position) {}

    const std::string& GetDescription() const { return m_Description; }
    void SetDescription(std::string description) { m_Description = std::move(description); }
    DWORD GetPosition() const { return m_Position; }

    // The description, then DWORD position.
    void Serialize(zave::CArchive& ar) override;

private:
    std::string m_Description;
    DWORD m_Position = 0;
};

class CBookMark : public zave::Serial<CBookMark> {
public:
    static constexpr std::string_view kClassName = "CBookMark";
    static constexpr WORD kSchema = 1;

    CBookMark() = default;
    CBookMark(DWORD position, BYTE kind) : m_Position(position), m_Kind(kind) {}

    DWORD GetPosition() const { return m_Position; }
    // 0, 1 or 2: drawn white, green or yellow.
    BYTE GetKind() const { return m_Kind; }

    // DWORD position, then BYTE kind.
    void Serialize(zave::CArchive& ar) override;

private:
    DWORD m_Position = 0;
    BYTE m_Kind = 0;
};
