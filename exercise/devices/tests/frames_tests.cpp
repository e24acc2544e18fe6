// Byte formats against hand-made fixtures: the Kip frames and their decoding, the Track Master
// digits and replies, the Bonte CRC and frames; and the Kip receive framing fed chunk by chunk.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/kip_bicycle.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/track_master.h"

#include <gtest/gtest.h>

using namespace zave::devices;
using zave::devices::sim::KipDevice;

namespace {

// Writing the bytes as ints lets a fixture hold zero and values above 0x7F; each value is narrowed
// to char.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

}  // namespace

TEST(KipFrames, FramesAndChecksumsMatchTheDevice)
{
    const struct {
        int address;
        const char* command;
        const char* frame;
    } cases[] = {
        {1, "GO", ";1GO99:"},      {1, "ST", ";1ST16:"},       {2, "GO", ";2GO00:"},
        {1, "", ";149:"},          {1, "V0050", ";1V005076:"}, {1, "E-015", ";1E-01557:"},
        {1, "RN", ";1RN09:"},
    };
    // The driver's builder and the simulator's builder are each checked against the same fixture
    // frame.
    for (const auto& c : cases) {
        EXPECT_EQ(KipFrame(c.address, c.command), c.frame) << c.command;
        // The simulator computes its checksums on its own; both must agree with the device.
        EXPECT_EQ(KipDevice::Frame(c.address, c.command), c.frame) << c.command;
    }
}

TEST(KipFrames, ValueCommandsCarryTenthsAndStayInTheirDigits)
{
    const struct {
        char letter;
        float value;
        const char* command;
    } cases[] = {
        {'V', 5.0f, "V0050"},    {'E', 2.5f, "E0025"},   {'E', -1.5f, "E-015"},  {'V', 0.7f, "V0007"},
        {'V', 12.34f, "V0123"},  {'E', -0.5f, "E-005"},  {'V', 0.0f, "V0000"},
        // 4.1 is stored as 4.0999999; its tenth must not be lost.
        {'V', 4.1f, "V0041"},    {'V', 8.2f, "V0082"},
        // Out of range: clamped instead of spilling into a fifth digit or a second minus.
        {'V', 1234.5f, "V9999"}, {'E', -150.0f, "E-999"},
    };
    // Tenths go into four characters, and a negative value takes a minus and three digits.
    for (const auto& c : cases)
        EXPECT_EQ(KipValueCommand(c.letter, c.value), c.command) << c.value;
    // Loads are clamped to 0..9999, so -5 gives N0000 and 12000 gives N9999.
    EXPECT_EQ(KipLoadCommand(100), "N0100");
    EXPECT_EQ(KipLoadCommand(-5), "N0000");
    EXPECT_EQ(KipLoadCommand(12000), "N9999");
}

TEST(KipFrames, ValueRepliesDecodeAndTheirChecksumsAreChecked)
{
    CKipTreadmill driver;
    const struct {
        std::string text;
        BOOL result;
        float speed;
        float grade;
    } cases[] = {
        {";1V005076:", TRUE, 5.0f, 0},   {";1E-01557:", TRUE, 0, -1.5f},  {KipFrame(1, "V0123"), TRUE, 12.3f, 0},
        {KipFrame(1, "V1123"), TRUE, 112.3f, 0},
        {";1V005077:", FALSE, 5.0f, 0},  // decoded, but the checksum does not match
        {";1RN09:", FALSE, 0, 0},        {";1V0:", FALSE, 0, 0},          {"1V005076:;", FALSE, 0, 0},
        {";1V0A5076:", FALSE, 0, 0},     {";XV005076:", FALSE, 0, 0},     {"", FALSE, 0, 0},
    };
    for (const auto& c : cases) {
        KipReply reply;
        reply.text = c.text;
        // Both fields are checked in every case, so a speed reply must leave grade at 0. A bad
        // checksum returns FALSE even though the value was already decoded.
        EXPECT_EQ(driver.ParseReply(&reply), c.result) << c.text;
        EXPECT_FLOAT_EQ(reply.speed, c.speed) << c.text;
        EXPECT_FLOAT_EQ(reply.grade, c.grade) << c.text;
    }
    // A null reply is rejected rather than dereferenced.
    EXPECT_FALSE(driver.ParseReply(nullptr));

    CKipBicycle ergometer;
    KipLoadReply load;
    load.text = KipFrame(2, "N0125");
    EXPECT_TRUE(ergometer.ParseLoadReply(&load));
    EXPECT_EQ(load.load, 125);
    load.text = ";2N0125xx:";
    // Extra characters before the colon make the load reply invalid.
    EXPECT_FALSE(ergometer.ParseLoadReply(&load));
    EXPECT_FALSE(ergometer.ParseLoadReply(nullptr));
}

TEST(KipReceive, EveryFrameOfAChunkIsKeptAndTheBufferResynchronises)
{
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> replies;
    } cases[] = {
        {"two frames in one chunk", {";1RN09:;1GO99:"}, {";1RN09:", ";1GO99:"}},
        {"a frame over three chunks", {";1G", "O9", "9:"}, {";1GO99:"}},
        {"a colon before the first frame", {":\x11\x13", ";1GO99:"}, {";1GO99:"}},
        {"a broken frame restarts at the next semicolon", {";1G;1ST16:"}, {";1ST16:"}},
        {"noise around frames", {"xx;1ST16:yy", ";1GO99:zz"}, {";1ST16:", ";1GO99:"}},
        {"a buffer filled with noise does not block later frames", {std::string(3000, ';'), ";1GO99:"}, {";1GO99:"}},
        {"a zero byte is noise", {std::string("\0;1GO99:", 8)}, {";1GO99:"}},
    };
    for (const auto& c : cases) {
        zave::testing::TempDataRoot root;  // the debug log goes to a fresh place each time
        CKipTreadmill driver;
        // Chunks are fed in order, then every queued reply is drained and compared.
        for (const std::string& chunk : c.chunks)
            driver.OnReceive(chunk.data(), static_cast<int>(chunk.size()));
        std::vector<std::string> replies;
        while (driver.HasReply())
            replies.push_back(driver.PopReply());
        EXPECT_EQ(replies, c.replies) << c.name;
    }
}

TEST(KipReceive, MatchReplyConsumesOneFrameEachCall)
{
    zave::testing::TempDataRoot root;
    CKipTreadmill driver;
    EXPECT_FALSE(driver.MatchReply(";1GO99:"));
    const std::string chunk = ";1RN09:;1GO99:";
    driver.OnReceive(chunk.data(), static_cast<int>(chunk.size()));
    // Each call pops the oldest frame and compares it, so a frame that does not match is consumed,
    // not kept.
    EXPECT_FALSE(driver.MatchReply(";1GO99:"));  // takes the status frame
    EXPECT_TRUE(driver.MatchReply(";1GO99:"));
    EXPECT_FALSE(driver.HasReply());
    // An empty queue pops an empty string.
    EXPECT_EQ(driver.PopReply(), "");
}

TEST(TrackMasterFrames, DigitsRepliesAndChunks)
{
    EXPECT_EQ(TrackMasterDigits(2.5), "0025");
    // 4.0 / 1.6 comes out as 2.5 and gives the digits 0025, the same as 2.5 itself; 12 gives 0120,
    // and values are clamped to 0000..9999.
    EXPECT_EQ(TrackMasterDigits(4.0 / 1.6), "0025");
    EXPECT_EQ(TrackMasterDigits(12), "0120");
    EXPECT_EQ(TrackMasterDigits(-3), "0000");
    EXPECT_EQ(TrackMasterDigits(5000), "9999");

    zave::testing::TempDataRoot root;
    CTrackMaster driver;
    KipReply reply;
    // The literal is split in two because "\xD10025" would read all the hex digits into a single
    // escape.
    reply.text = "\xD1" "0025";
    EXPECT_TRUE(driver.ParseReply(&reply));
    EXPECT_FLOAT_EQ(reply.speed, 2.5f);
    // A single reply fills both speed and grade with 2.5.
    EXPECT_FLOAT_EQ(reply.grade, 2.5f);
    // Fewer than four digits, or any non-digit, is rejected.
    reply.text = "\xD1" "02";
    EXPECT_FALSE(driver.ParseReply(&reply));
    reply.text = "\xD1" "0x25";
    EXPECT_FALSE(driver.ParseReply(&reply));

    // Each chunk is one reply, as text up to a zero byte.
    for (const std::string& chunk : {std::string("\xB3"), std::string("\xB3\xB3"), std::string("\xB1\0\x05", 3)})
        driver.OnReceive(chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_EQ(driver.PopReply(), "\xB3");
    EXPECT_EQ(driver.PopReply(), "\xB3\xB3");
    // The chunk stops at its zero byte, so the bytes after it are dropped.
    EXPECT_EQ(driver.PopReply(), "\xB1");
}

TEST(BonteFrames, CrcAndFramesMatchTheDevice)
{
    // 0xBB3D is the standard CRC-16/ARC check value for "123456789".
    EXPECT_EQ(Crc16Arc("123456789"), 0xBB3D);
    EXPECT_EQ(zave::devices::sim::BonteDevice::Crc("123456789"), 0xBB3Du);
    EXPECT_EQ(BonteCommandFrame(kBonteProbe), Bytes({0xAC, 0x01, 0x0A, 0x00, 0x00, 0xB1, 0xE6}));
    EXPECT_EQ(BonteCommandFrame(kBonteStart), Bytes({0xAC, 0x01, 0x0B, 0x00, 0x00, 0xE0, 0x26}));
    EXPECT_EQ(BonteCommandFrame(kBonteStop), Bytes({0xAC, 0x01, 0x0C, 0x00, 0x00, 0x51, 0xE7}));
    EXPECT_EQ(BonteDataFrame(50, 2), Bytes({0xAC, 0x01, 0x09, 0x00, 0x0D, 0x01, 0x00, 0x03, 0x00, 0x32, 0x00, 0x02,
                                            0x88, 0x00, 0x32, 0x00, 0x5A, 0x09, 0xF3, 0x88}));
    // Out of range: the byte is clamped, never wrapped.
    EXPECT_EQ(BonteDataFrame(300, -3)[9], '\xFF');
    // As the 50, 2 fixture shows, index 9 holds the speed and index 11 the grade: 300 clamps to
    // 0xFF and -3 clamps to 0.
    EXPECT_EQ(BonteDataFrame(300, -3)[11], '\x00');
}

TEST(Scaling, TruncationForgivesOnlyTheFloatsLastDigit)
{
    // Truncation absorbs float error in the last digit: 4.1 * 10 is about 40.99999 and still gives
    // 41, while 2.78 * 10 gives 27.
    EXPECT_EQ(TruncateScaled(4.1f, 10), 41);
    EXPECT_EQ(TruncateScaled(2.78f, 10), 27);
    EXPECT_EQ(TruncateScaled(2.9f, 1), 2);
    // 17.1 * 15 is 256.5, which truncates to 256; -1.5 * 10 truncates toward zero, to -15.
    EXPECT_EQ(TruncateScaled(17.1f, 15), 256);
    EXPECT_EQ(TruncateScaled(-1.5f, 10), -15);
}
