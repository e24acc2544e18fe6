#pragma once
// Small archived classes shaped like the program's own: a zone of two DWORDs, an item written
// as raw Windows structures with a derived text item, and a holder of arrays and lists.

#include "zave/archive.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace archive_test {

class CTestZone : public zave::Serial<CTestZone> {
public:
    static constexpr std::string_view kClassName = "CTestZone";
    static constexpr WORD kSchema = 1;

    CTestZone() = default;
    CTestZone(DWORD start, DWORD end) : start(start), end(end) {}

    void Serialize(zave::CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << start << end;
        } else {
            ar >> start >> end;
        }
    }

    DWORD start = 0;
    DWORD end = 0;
};

class CTestItem : public zave::Serial<CTestItem> {
public:
    static constexpr std::string_view kClassName = "CTestItem";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << rect << pen << brush;
        } else {
            ar >> rect >> pen >> brush;
        }
    }

    RECT rect;
    LOGPEN pen;
    LOGBRUSH brush;
};

class CTestText : public zave::Serial<CTestText, CTestItem> {
public:
    static constexpr std::string_view kClassName = "CTestText";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override
    {
        CTestItem::Serialize(ar);
        if (ar.IsStoring()) {
            ar << text << pointSize << font;
        } else {
            ar >> text >> pointSize >> font;
        }
    }

    std::string text;
    SHORT pointSize = 12;
    LOGFONTA font;
};

class CTestHolder : public zave::Serial<CTestHolder> {
public:
    static constexpr std::string_view kClassName = "CTestHolder";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override
    {
        zave::SerializeArray(ar, zones);
        zave::SerializeArray(ar, anything);
        zave::SerializeList(ar, items);
        zave::SerializeArray(ar, names);
        zave::SerializeArray(ar, words);
        zave::SerializeArray(ar, points);
        if (ar.IsStoring()) {
            ar << child;
        } else {
            ar >> child;
        }
    }

    std::vector<std::shared_ptr<CTestZone>> zones;
    std::vector<std::shared_ptr<zave::CObject>> anything;
    std::list<std::shared_ptr<CTestItem>> items;
    std::vector<std::string> names;
    std::vector<WORD> words;
    std::vector<POINT> points;
    std::shared_ptr<CTestHolder> child;
};

// A class that can be written but never read: it has no default constructor.
class CTestFixed : public zave::Serial<CTestFixed> {
public:
    static constexpr std::string_view kClassName = "CTestFixed";
    static constexpr WORD kSchema = 1;

    explicit CTestFixed(int value) : value(value) {}

    void Serialize(zave::CArchive& ar) override
    {
        if (ar.IsStoring()) ar << value;
    }

    int value;
};

// Derives from a serializable class without declaring itself: writing it must be refused,
// since it would come back as a CTestZone.
class CUndeclaredZone : public CTestZone {
public:
    int extra = 0;
};

// Bytes from a list of values 0..255.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// The bytes a storing archive produces from `write`.
template <class Write>
std::string Store(Write write)
{
    zave::MemoryStream stream;
    zave::CArchive ar(stream, zave::CArchive::store);
    write(ar);
    ar.Close();
    return stream.TakeBytes();
}

}  // namespace archive_test
