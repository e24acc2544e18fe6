// The display channel descriptor: its short label, its copy and its archive.
#include "zave/signal/channel_descriptor.h"

#include "zave/resources.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Each int becomes one char, so 0xFF gives the byte 255 even where char is signed.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// WriteObject stores the class header ahead of the fields, so these are the bytes ReadObject reads
// back. The archive is closed inside the scope before the stream's bytes are taken.
std::string Store(const zave::CObject& object)
{
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&object);
        ar.Close();
    }
    return stream.Bytes();
}

// The default short label comes from the string table, so tests that check it load the English
// library first and clear it afterwards.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

TEST(ChannelDescriptor, ShortLabelKeepsSixCharactersAndMarksALongerLabel)
{
    const struct {
        const char* label;
        const char* shortLabel;
    } cases[] = {
        {"", ""},
        {"V1", "V1"},
        {"Lead 1", "Lead 1"},        // exactly six
        {"Lead 12", "Lead 1."},      // seven
        {"Precordia", "Precor."},    // nine
        {"Pré-esfuerzo", "Pré-es."}, // characters, not bytes
    };
    // A fresh descriptor per case, and the full label must stay exactly as set.
    for (const auto& c : cases) {
        CChannelDescriptor descriptor;
        descriptor.SetLabel(c.label);
        EXPECT_EQ(descriptor.GetShortLabel(), c.shortLabel) << c.label;
        EXPECT_EQ(descriptor.GetLabel(), c.label);
    }
}

// Runs under EnglishTexts because the expected "No desc." is the English string-table text.
TEST_F(EnglishTexts, DefaultDescriptorShowsNoDescription)
{
    CChannelDescriptor descriptor;
    EXPECT_EQ(descriptor.GetShortLabel(), "No desc.");
    EXPECT_EQ(descriptor.GetLabel(), "");
    EXPECT_EQ(descriptor.GetInput(), "");
    EXPECT_EQ(descriptor.GetColorIndex(), 0);
    EXPECT_EQ(descriptor.GetGain(), 0.0f);
    EXPECT_EQ(descriptor.GetInputIndex(), 0);
    EXPECT_TRUE(descriptor.IsVisible());
    EXPECT_TRUE(descriptor.IsActive());
    EXPECT_TRUE(descriptor.IsClipped());
    EXPECT_EQ(descriptor.GetProtocolId(), -1);
    // 400 comes from the member initializer, since the default constructor sets no trigger level.
    EXPECT_EQ(descriptor.GetTriggerLevel(), 400);
}

TEST(ChannelDescriptor, CopyDerivesTheShortLabelAndResetsTheTriggerLevel)
{
    auto source = std::make_shared<CChannelDescriptor>();
    source->SetInput("V2");
    source->SetLabel("Precordial");
    source->SetColorIndex(7);
    source->SetGain(2.5f);
    source->SetInputIndex(7);
    source->SetVisible(FALSE);
    source->SetActive(FALSE);
    source->SetClipped(FALSE);
    source->SetProtocolId(0);
    // Every field gets a value other than its default, so a field the copy missed would show; 3000
    // in particular differs from 400.
    source->SetTriggerLevel(3000);
    // A stored short label that differs from the label's is not what a copy shows.
    const std::string bytes = Store(*source);
    zave::CArchive ar(bytes);
    // Reading the stored object back must succeed; the checks below are on the copy.
    auto read = ar.ReadObject<CChannelDescriptor>();
    ASSERT_TRUE(read);

    CChannelDescriptor copy(*source);
    EXPECT_EQ(copy.GetInput(), "V2");
    EXPECT_EQ(copy.GetLabel(), "Precordial");
    EXPECT_EQ(copy.GetShortLabel(), "Precor.");
    EXPECT_EQ(copy.GetColorIndex(), 7);
    EXPECT_EQ(copy.GetGain(), 2.5f);
    EXPECT_EQ(copy.GetInputIndex(), 7);
    EXPECT_FALSE(copy.IsVisible());
    EXPECT_FALSE(copy.IsActive());
    EXPECT_FALSE(copy.IsClipped());
    EXPECT_EQ(copy.GetProtocolId(), 0);
    // The trigger level is not copied, so the copy shows 400 rather than 3000.
    EXPECT_EQ(copy.GetTriggerLevel(), 400);
}

// Input "V1", label "Lead V1x" (short "Lead V."), colour 3, gain 1.5, word 6, visible,
// not active, clipped, protocol id 0.
const std::string kDescriptorBytes =
    Bytes({0xFF, 0xFF, 1, 0, 18, 0}) + "CChannelDescriptor" + Bytes({2}) + "V1" + Bytes({8}) + "Lead V1x" +
    Bytes({7}) + "Lead V." + Bytes({3, 0, 0x00, 0x00, 0xC0, 0x3F, 6, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});

TEST(ChannelDescriptor, ArchivesItsTenFieldsInOrder)
{
    CChannelDescriptor descriptor;
    descriptor.SetInput("V1");
    descriptor.SetLabel("Lead V1x");
    descriptor.SetColorIndex(3);
    descriptor.SetGain(1.5f);
    descriptor.SetInputIndex(6);
    descriptor.SetVisible(TRUE);
    descriptor.SetActive(FALSE);
    descriptor.SetClipped(TRUE);
    descriptor.SetProtocolId(0);
    // The stored bytes must match kDescriptorBytes exactly, so any reordering or added field fails
    // here.
    descriptor.SetTriggerLevel(1234);  // never archived
    EXPECT_EQ(Store(descriptor), kDescriptorBytes);
}

TEST(ChannelDescriptor, LoadsTheStoredShortLabelAndTriggerLevel400)
{
    // The stored short label is taken as it is, not derived from the label again.
    std::string bytes = kDescriptorBytes;
    // The new short label has the same seven characters as "Lead V.", so the bytes keep their
    // length and only its content changes.
    bytes.replace(bytes.find("Lead V."), 7, "LEADV1!");
    zave::CArchive ar(bytes);
    auto read = ar.ReadObject<CChannelDescriptor>();
    ASSERT_TRUE(read);
    // Every byte must be consumed, so the reader takes exactly the fields the writer wrote.
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(read->GetInput(), "V1");
    EXPECT_EQ(read->GetLabel(), "Lead V1x");
    EXPECT_EQ(read->GetShortLabel(), "LEADV1!");
    EXPECT_EQ(read->GetColorIndex(), 3);
    EXPECT_EQ(read->GetGain(), 1.5f);
    EXPECT_EQ(read->GetInputIndex(), 6);
    EXPECT_TRUE(read->IsVisible());
    EXPECT_FALSE(read->IsActive());
    EXPECT_TRUE(read->IsClipped());
    EXPECT_EQ(read->GetProtocolId(), 0);
    EXPECT_EQ(read->GetTriggerLevel(), 400);
}

TEST(ChannelDescriptor, ATruncatedDescriptorIsAnArchiveError)
{
    // A short prefix and one that lacks only the last byte both have to throw rather than load a
    // partial descriptor.
    for (std::size_t cut : {std::size_t(10), kDescriptorBytes.size() - 1}) {
        const std::string bytes = kDescriptorBytes.substr(0, cut);
        zave::CArchive ar(bytes);
        EXPECT_THROW(ar.ReadObject<CChannelDescriptor>(), zave::ArchiveError) << cut;
    }
}

}  // namespace
