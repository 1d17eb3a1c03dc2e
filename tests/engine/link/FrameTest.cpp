/*
 * Checks the wire layout of a frame. make_frame writes four magic bytes, then a four-byte
 * little-endian payload length, then the payload. payload_length reads an eight-byte header back
 * into that length, or gives nullopt when it refuses the header.
 */
#include "engine/link/Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
// Copies the block's bytes into a vector so EXPECT_EQ can compare and print them.
std::vector<std::uint8_t> bytes_of(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}

TEST(Frame, IsMagicThenLittleEndianLengthThenPayload)
{
    const std::string payload = R"({"log":{"log":"x"}})";
    // 0x13 is 19, the payload's character count, and it sits in the low length byte while the
    // other three are zero.
    std::vector<std::uint8_t> expected{0x2c, 0x9e, 0xb4, 0xf2, 0x13, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(bytes_of(make_frame(payload)), expected);
}

TEST(Frame, LengthOfSeveralHundredBytesUsesTheLowBytesFirst)
{
    // 513 characters is 0x0201, so the low byte 0x01 comes first at offset 4 and 0x02 follows it.
    const auto frame = bytes_of(make_frame(std::string(0x0201, 'a')));
    EXPECT_EQ(frame[4], 0x01);
    EXPECT_EQ(frame[5], 0x02);
    EXPECT_EQ(frame[6], 0x00);
    EXPECT_EQ(frame[7], 0x00);
}

struct HeaderCase
{
    const char* name;
    std::uint32_t magic;
    std::uint32_t length;
    std::optional<std::uint32_t> expected;
};

class PayloadLength : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(PayloadLength, AcceptsOnlyTheMagicAndLengthsUpToOneMebibyte)
{
    const auto& c = GetParam();
    std::uint8_t header[frameHeaderSize]{};
    for (int i = 0; i < 4; ++i)
    {
        header[i] = static_cast<std::uint8_t>(c.magic >> (8 * i));
        header[4 + i] = static_cast<std::uint8_t>(c.length >> (8 * i));
    }
    EXPECT_EQ(payload_length(header), c.expected);
}

// The cap, 1048576, passes and 1048577 does not, and both other magics fail even with a length as
// small as 4.
INSTANTIATE_TEST_SUITE_P(
    Headers, PayloadLength,
    ::testing::Values(HeaderCase{"empty", frameMagic, 0, 0u}, HeaderCase{"small", frameMagic, 42, 42u},
                      HeaderCase{"cap", frameMagic, 1u << 20, 1u << 20},
                      HeaderCase{"above_cap", frameMagic, (1u << 20) + 1, std::nullopt},
                      HeaderCase{"two_gibibytes", frameMagic, 0x80000000u, std::nullopt},
                      HeaderCase{"byte_swapped_magic", 0x2c9eb4f2u, 4, std::nullopt},
                      HeaderCase{"other_magic", 0x12345678u, 4, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace orbelane::music::track_plugins
