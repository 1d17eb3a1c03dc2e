/*
 * Checks encode and decode for a LinkMessage, which is a name and a JSON payload sent as a
 * one-member object. The output must be compact, with sorted keys and raw UTF-8. Decoding refuses
 * text that is not such an object or nests too deep, and instance ids must be 32 lower-case hex
 * digits.
 */
#include "engine/link/LinkMessage.h"

#include "tests/engine/link/LinkTestSupport.h"

#include <gtest/gtest.h>

namespace orbelane::music::track_plugins
{
namespace
{
TEST(LinkMessage, IsCompactWithSortedKeysAndRawUtf8)
{
    const LinkMessage message{message_name::list_available_tracks,
                              {{"tracks", {{{"track", {{"trackId", 7}}}, {"name", "Grüße ♭"}, {"instrument", ""}}}}}};
    EXPECT_EQ(encode(message),
              "{\"list_available_tracks\":{\"tracks\":[{\"instrument\":\"\",\"name\":\"Grüße ♭\",\"track\":{\"trackId\":7}}]}}");
}

TEST(LinkMessage, WritesIntegersAsIntegersAndTimestampsWithAFraction)
{
    const LinkMessage message{message_name::note_on, {{"pitch", 60}, {"velocity", 63}, {"timestamp", 1700000000000.0}}};
    // Integers keep no fraction while the double timestamp keeps its .0, so the two kinds stay
    // apart on the wire.
    EXPECT_EQ(encode(message), R"({"note_on":{"pitch":60,"timestamp":1700000000000.0,"velocity":63}})");
}

TEST(LinkMessage, DecodesTheFirstMemberAndIgnoresTheRest)
{
    // assign_track wins although identify comes first in the text, because nlohmann's default
    // object sorts its keys, so "first" means first in key order.
    const auto message = decode(R"({"identify":{"uuid":"x"},"assign_track":{}})");
    EXPECT_EQ(message.name, "assign_track");
    EXPECT_EQ(message.payload, nlohmann::json::object());

    const auto roundTrip = decode(encode({message_name::identify, {{"uuid", "ü"}}}));
    EXPECT_EQ(roundTrip.name, message_name::identify);
    EXPECT_EQ(roundTrip.payload.at("uuid"), "ü");
}

class NotAMessage : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NotAMessage, Throws)
{
    EXPECT_THROW(decode(GetParam()), std::exception);
}

// Each of these throws: no object, no member, a bare number or string, cut-off JSON, not JSON,
// empty text, and a string holding the invalid UTF-8 byte 0xff.
INSTANTIATE_TEST_SUITE_P(Texts, NotAMessage,
                         ::testing::Values("[]", "{}", "42", "\"identify\"", "{\"identify\":", "not json", "",
                                           "{\"identify\":{\"uuid\":\"\xff\"}}"));

TEST(LinkMessage, DecodesNestingUpToTheLimitAndNothingDeeper)
{
    using testing::nested_message;
    // The outer object plus maxMessageDepth - 1 arrays is the deepest text that still decodes.
    const auto atTheLimit = decode(nested_message("probe", maxMessageDepth - 1));
    EXPECT_EQ(atTheLimit.name, "probe");
    EXPECT_TRUE(atTheLimit.payload.is_array());

    EXPECT_THROW(decode(nested_message("probe", maxMessageDepth)), std::invalid_argument);
    const auto deepest = testing::deepest_message("probe");
    // With the name probe and a 1048576-byte cap, deepest_message nests 524283 arrays in exactly
    // 1048576 bytes. It fits a frame, so only the depth limit can refuse it.
    ASSERT_LE(deepest.size(), maxFramePayloadSize);
    EXPECT_THROW(decode(deepest), std::invalid_argument);
}

TEST(InstanceId, IsExactlyThirtyTwoLowerCaseHexDigits)
{
    EXPECT_TRUE(is_instance_id("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(is_instance_id("0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(is_instance_id("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(is_instance_id("0123456789abcdef0123456789abcdef0"));
    EXPECT_FALSE(is_instance_id("01234567-89ab-cdef-0123-456789abcdef"));
    EXPECT_FALSE(is_instance_id(""));
    // Only 32 lower-case hex digits pass, so the dashed UUID form and path-like text are both
    // refused.
    EXPECT_FALSE(is_instance_id("../../../../../../../../etc/passwd"));
}

TEST(InstanceId, IsReadFromAPayloadOrThrows)
{
    const std::string id = "00112233445566778899aabbccddeeff";
    EXPECT_EQ(instance_id_in({{"uuid", id}}, "uuid"), id);
    EXPECT_THROW(instance_id_in({{"uuid", "nope"}}, "uuid"), std::exception);
    EXPECT_THROW(instance_id_in({{"uuid", 5}}, "uuid"), std::exception);
    EXPECT_THROW(instance_id_in({{"other", id}}, "uuid"), std::exception);
    EXPECT_THROW(instance_id_in(nlohmann::json::array(), "uuid"), std::exception);
}
} // namespace
} // namespace orbelane::music::track_plugins
