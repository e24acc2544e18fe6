// Objects: class records and references, back-references, the shared index counter, the long
// index forms, arrays and lists of objects, and the class registry.
#include "test_classes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace archive_test;
using zave::CArchive;

namespace {

std::string Name(std::string_view name)
{
    return std::string(name);
}

// The same new-class record the error tests build: tag 0xFFFF, schema WORD, name-length WORD, then
// the name.
std::string NewClass(std::string_view name, int schema = 1)
{
    return Bytes({0xFF, 0xFF, schema, 0, static_cast<int>(name.size()), 0}) + Name(name);
}

// A CTestZone body as two little-endian DWORDs; start and end each go into a single byte, so
// values stay within 0..255.
std::string Zone(int start, int end)
{
    return Bytes({start, 0, 0, 0, end, 0, 0, 0});
}

TEST(ArchiveObjects, FirstObjectOfAClassCarriesItsNameLaterOnesAReference)
{
    CTestZone a(1, 2);
    CTestZone b(3, 4);
    const std::string bytes = Store([&](CArchive& ar) { ar << &a << &b; });
    // Class CTestZone takes index 1, object a index 2, so b's class reference is 0x8001.
    EXPECT_EQ(bytes, NewClass("CTestZone") + Zone(1, 2) + Bytes({0x01, 0x80}) + Zone(3, 4));

    CArchive ar(bytes);
    auto first = ar.ReadObject<CTestZone>();
    auto second = ar.ReadObject<CTestZone>();
    ASSERT_TRUE(first && second);
    // Same class, different objects: the class reference shares the class, not the object.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->start, 1u);
    EXPECT_EQ(second->end, 4u);
}

TEST(ArchiveObjects, AnObjectWrittenTwiceComesBackAsTheSameObject)
{
    auto zone = std::make_shared<CTestZone>(5, 6);
    const std::string bytes = Store([&](CArchive& ar) { ar << zone << zone; });
    // The second write is only a back-reference, WORD 2 for the zone's index; no class record and
    // no body follow it.
    EXPECT_EQ(bytes, NewClass("CTestZone") + Zone(5, 6) + Bytes({0x02, 0x00}));

    std::shared_ptr<CTestZone> first;
    std::shared_ptr<CTestZone> second;
    {
        CArchive ar(bytes);
        ar >> first >> second;
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.use_count(), 2);  // both owners are the caller's, once the archive is gone
}

TEST(ArchiveObjects, TheNullObjectIsAZeroWord)
{
    const std::string bytes = Store([](CArchive& ar) {
        ar.WriteObject(nullptr);
        ar << std::shared_ptr<CTestZone>();
    });
    // A raw null and an empty shared_ptr each write one zero WORD.
    EXPECT_EQ(bytes, Bytes({0, 0, 0, 0}));
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadObject(), nullptr);
    EXPECT_EQ(ar.ReadObject<CTestZone>(), nullptr);
}

TEST(ArchiveObjects, ClassesAndObjectsShareOneCounter)
{
    CTestZone a(1, 1);
    CTestItem item;
    CTestZone c(2, 2);
    const std::string bytes = Store([&](CArchive& ar) { ar << &a << &item << &c << &item << &c; });
    // CTestZone 1, a 2, CTestItem 3, item 4, c 5 (class reference 0x8001).
    const std::string itemBody(44, '\0');
    EXPECT_EQ(bytes, NewClass("CTestZone") + Zone(1, 1) + NewClass("CTestItem") + itemBody +
                         Bytes({0x01, 0x80}) + Zone(2, 2) + Bytes({0x04, 0x00, 0x05, 0x00}));

    CArchive ar(bytes);
    auto readA = ar.ReadObject();
    auto readItem = ar.ReadObject();
    auto readC = ar.ReadObject();
    // Back-references 4 and 5 return the very pointers read the first time.
    EXPECT_EQ(ar.ReadObject(), readItem);
    EXPECT_EQ(ar.ReadObject(), readC);
    EXPECT_TRUE(readItem->IsKindOf<CTestItem>());
    EXPECT_TRUE(ar.AtEnd());
}

TEST(ArchiveObjects, IndexesFrom0x7FFFTakeTheLongForm)
{
    // Class index 1, then objects 2, 3, ...: object n sits at index n + 1.
    std::vector<std::shared_ptr<CTestZone>> zones;
    for (DWORD i = 0; i < 0x7FFF; ++i) {
        zones.push_back(std::make_shared<CTestZone>(i, i));
    }
    CTestItem late;  // the zones end at index 0x8000: its class takes 0x8001 and the item 0x8002
    const std::string bytes = Store([&](CArchive& ar) {
        for (const auto& zone : zones) ar << zone;
        ar << zones[0x7FFC];  // index 0x7FFE: still a WORD
        ar << zones[0x7FFD];  // index 0x7FFF: the long form
        ar << &late;
        ar << &late;
        CTestItem second;
        ar << &second;  // a class reference to 0x8001 in the long form
    });
    // The offset after the first pass: the 15-byte class record, the first zone's 8 bytes, then
    // 0x7FFE more zones, each a 2-byte class reference and an 8-byte body.
    const std::size_t objects = NewClass("CTestZone").size() + 8 + (0x7FFF - 1) * (2 + 8);
    // The repeat of zones[0x7FFC] is the WORD 0x7FFE; the repeat of zones[0x7FFD] is the escape
    // 0x7FFF followed by the DWORD 0x7FFF.
    EXPECT_EQ(bytes.substr(objects, 8), Bytes({0xFE, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}));
    const std::size_t lateAt = objects + 8 + NewClass("CTestItem").size() + 44;
    // After late's class record and body come its repeat, as the escape plus DWORD 0x8002, then
    // second's class reference, as the escape plus DWORD 0x80008001. In the long form the class
    // flag moves to the DWORD's top bit, with index 0x8001 below it.
    EXPECT_EQ(bytes.substr(lateAt, 12),
              Bytes({0xFF, 0x7F, 0x02, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}));

    CArchive ar(bytes);
    std::vector<std::shared_ptr<zave::CObject>> read;
    for (int i = 0; i < 0x7FFF + 2; ++i) {
        read.push_back(ar.ReadObject());
    }
    // read[0x7FFF] came from the 0x7FFE back-reference, so it is the object read as zones[0x7FFC].
    EXPECT_EQ(read[0x7FFF], read[0x7FFC]);
    EXPECT_EQ(read[0x7FFF + 1], read[0x7FFD]);
    auto readLate = ar.ReadObject<CTestItem>();
    EXPECT_EQ(ar.ReadObject<CTestItem>(), readLate);
    auto readSecond = ar.ReadObject<CTestItem>();
    // second shares only its class with late, so it is a new object.
    EXPECT_NE(readSecond, readLate);
    EXPECT_TRUE(ar.AtEnd());
}

TEST(ArchiveObjects, ArraysAndListsOfObjectsRoundTrip)
{
    auto shared = std::make_shared<CTestZone>(7, 8);
    auto text = std::make_shared<CTestText>();
    text->text = "Ação";
    text->rect = {1, 2, 3, 4};
    std::memcpy(text->font.lfFaceName, "Arial", 5);
    auto holder = std::make_shared<CTestHolder>();
    // shared sits in both zones and anything, and text in both anything and items, so references
    // must cross arrays of different element types; the null entries check the zero WORD inside
    // arrays.
    holder->zones = {shared, std::make_shared<CTestZone>(9, 10), nullptr};
    holder->anything = {shared, text, nullptr};
    holder->items = {text, std::make_shared<CTestItem>()};
    holder->names = {"D1", "aVr", ""};
    holder->words = {1, 0xFFFF};
    holder->points = {{1, 2}, {-3, -4}};
    holder->child = std::make_shared<CTestHolder>();
    holder->child->names = {"child"};

    const std::string bytes = Store([&](CArchive& ar) { ar << holder; });
    CArchive ar(bytes);
    auto read = ar.ReadObject<CTestHolder>();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->zones.size(), 3u);
    EXPECT_EQ(read->zones[1]->start, 9u);
    EXPECT_EQ(read->zones[2], nullptr);
    ASSERT_EQ(read->anything.size(), 3u);
    EXPECT_EQ(read->anything[0], read->zones[0]);  // the same object, read once
    auto readText = std::dynamic_pointer_cast<CTestText>(read->anything[1]);
    ASSERT_TRUE(readText);
    EXPECT_EQ(readText->text, "Ação");
    EXPECT_EQ(readText->rect, text->rect);
    EXPECT_EQ(readText->font, text->font);
    ASSERT_EQ(read->items.size(), 2u);
    // text was first read through anything, so items gets that same object back.
    EXPECT_EQ(read->items.front(), readText);
    EXPECT_EQ(read->names, holder->names);
    EXPECT_EQ(read->words, holder->words);
    EXPECT_EQ(read->points, holder->points);
    ASSERT_TRUE(read->child);
    EXPECT_EQ(read->child->names, std::vector<std::string>{"child"});

    // Writing what was read gives the same bytes.
    EXPECT_EQ(Store([&](CArchive& out) { out << read; }), bytes);
}

TEST(ArchiveObjects, LoadingAListAppendsToIt)
{
    std::list<std::shared_ptr<CTestItem>> items = {std::make_shared<CTestItem>()};
    const std::string bytes = Store([&](CArchive& ar) { zave::SerializeList(ar, items); });
    CArchive ar(bytes);
    // Seeded with a CTestText, which must stay at the front with the read item after it.
    std::list<std::shared_ptr<CTestItem>> read = {std::make_shared<CTestText>()};
    zave::SerializeList(ar, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read.front()->IsKindOf<CTestText>());
    EXPECT_FALSE(read.back()->IsKindOf<CTestText>());
}

TEST(ArchiveObjects, RegistryFindsClassesByExactNameAndKnowsTheirBases)
{
    EXPECT_EQ(zave::FindClass("CTestText"), &zave::RuntimeClass<CTestText>());
    // Lookups go by exact, case-sensitive name.
    EXPECT_EQ(zave::FindClass("ctesttext"), nullptr);
    EXPECT_EQ(zave::FindClass("CObject"), nullptr);  // not serializable, so never read
    const zave::CRuntimeClass& text = zave::RuntimeClass<CTestText>();
    EXPECT_EQ(text.Name(), "CTestText");
    EXPECT_EQ(text.Schema(), 1);
    // IsDerivedFrom follows bases upward, through CTestItem to CObject, and never downward.
    EXPECT_TRUE(text.IsDerivedFrom(zave::RuntimeClass<CTestItem>()));
    EXPECT_TRUE(text.IsDerivedFrom(zave::RuntimeClass<zave::CObject>()));
    EXPECT_FALSE(zave::RuntimeClass<CTestItem>().IsDerivedFrom(text));
    EXPECT_TRUE(CTestText().IsKindOf<CTestItem>());
    EXPECT_FALSE(CTestZone().IsKindOf<CTestItem>());

    // Registering the same class again is harmless; another class under a taken name is not.
    EXPECT_NO_THROW(zave::RegisterClass(text));
    // Same name as CTestText, but a different record and type.
    static const zave::CRuntimeClass impostor("CTestText", 1, nullptr, nullptr, typeid(int));
    EXPECT_THROW(zave::RegisterClass(impostor), std::logic_error);
    // The refused registration leaves the first record in place.
    EXPECT_EQ(zave::FindClass("CTestText"), &text);
}

TEST(ArchiveObjects, AClassThatOnlyReadingCreatesIsRegisteredAtStart)
{
    // Nothing in this program refers to CTestDynamic except through the name in the bytes.
    const std::string bytes = NewClass("CTestDynamic", 3) + Bytes({2, 'V', '1'});
    CArchive ar(bytes);
    auto object = ar.ReadObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetRuntimeClass()->Name(), "CTestDynamic");
    // Writing the read object reproduces the bytes, schema 3 included.
    EXPECT_EQ(Store([&](CArchive& out) { out << object; }), bytes);
}

TEST(ArchiveObjects, DemandingABaseClassAcceptsDerivedObjectsOnly)
{
    CTestText text;
    CTestZone zone;
    const std::string textBytes = Store([&](CArchive& ar) { ar << &text; });
    CArchive textAr(textBytes);
    // CTestText derives from CTestItem, so demanding an item accepts it.
    EXPECT_TRUE(textAr.ReadObject<CTestItem>());

    // As a paste of a foreign object under the item format must be refused: nothing is created.
    const std::string zoneBytes = Store([&](CArchive& ar) { ar << &zone; });
    CArchive zoneAr(zoneBytes);
    try {
        zoneAr.ReadObject<CTestItem>();
        FAIL() << "a zone was accepted as an item";
    } catch (const zave::ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), zave::ArchiveError::Cause::badClass);
        // The offset is 0, where the zone's class record begins.
        EXPECT_STREQ(e.what(), "object of class CTestZone where a CTestItem was expected at byte 0");
    }
}

TEST(ArchiveObjects, WritingRefusesWhatCouldNotBeReadBack)
{
    CUndeclaredZone undeclared;
    zave::MemoryStream stream;
    CArchive store(stream, CArchive::store);
    // Writing a class that did not declare itself throws logic_error, as a misuse rather than an
    // ArchiveError.
    EXPECT_THROW(store.WriteObject(&undeclared), std::logic_error);

    CTestFixed fixed(3);
    EXPECT_NO_THROW(store.WriteObject(&fixed));  // written, but it cannot be created on reading
    // Reading from a storing archive is a misuse and throws logic_error.
    EXPECT_THROW(store.ReadObject(), std::logic_error);

    // A loading archive over no bytes refuses every write, objects and numbers alike.
    CArchive load(std::string_view{});
    EXPECT_THROW(load.WriteObject(nullptr), std::logic_error);
    EXPECT_THROW(load << WORD{1}, std::logic_error);
}

}  // namespace
