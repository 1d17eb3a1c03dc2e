/*
 * Checks the builders in LinkPayloads against their exact JSON text, and reads TrackInfo and
 * NoteMessage back through nlohmann's get. A track reference is written as {"chordTrack":0} when
 * its id is empty and as {"trackId":n} otherwise. Both the track list and assign_track use this
 * form.
 */
#include "engine/link/LinkPayloads.h"

#include <gtest/gtest.h>

namespace orbelane::music::track_plugins
{
namespace
{
TEST(LinkPayloads, TrackListComesChordTrackFirstWithEveryTrackReference)
{
    const std::vector<TrackInfo> tracks{{std::nullopt, "Chord Track", "built_in_grand_piano"},
                                        {7u, "Bass \xc3\xa9t\xc3\xa9", "00112233445566778899aabbccddeeff"},
                                        {12u, "New Track", ""}};
    const auto text = encode(list_available_tracks_message(tracks));
    EXPECT_EQ(text, "{\"list_available_tracks\":{\"tracks\":["
                    "{\"instrument\":\"built_in_grand_piano\",\"name\":\"Chord Track\",\"track\":{\"chordTrack\":0}},"
                    "{\"instrument\":\"00112233445566778899aabbccddeeff\",\"name\":\"Bass \xc3\xa9t\xc3\xa9\",\"track\":{\"trackId\":7}},"
                    "{\"instrument\":\"\",\"name\":\"New Track\",\"track\":{\"trackId\":12}}]}}");

    // Reading the list back must give equal TrackInfo values, so an empty id returns as nullopt
    // and an empty instrument as an empty string.
    const auto read = decode(text).payload.at("tracks").get<std::vector<TrackInfo>>();
    EXPECT_EQ(read, tracks);
}

TEST(LinkPayloads, NoteOnCarriesVelocityAndNoteOffDoesNot)
{
    const NoteMessage note{60, 63, 1700000000000.5};
    EXPECT_EQ(encode(note_on_message(note)), R"({"note_on":{"pitch":60,"timestamp":1700000000000.5,"velocity":63}})");
    EXPECT_EQ(encode(note_off_message(note)), R"({"note_off":{"pitch":60,"timestamp":1700000000000.5}})");
    // "Now" is still written as a floating-point number.
    EXPECT_EQ(encode(note_off_message({64, 0, 0.0})), R"({"note_off":{"pitch":64,"timestamp":0.0}})");

    const auto on = decode(encode(note_on_message(note))).payload.get<NoteMessage>();
    EXPECT_EQ(on.pitch, 60);
    EXPECT_EQ(on.velocity, 63);
    EXPECT_EQ(on.timestamp, 1700000000000.5);
    const auto off = decode(encode(note_off_message(note))).payload.get<NoteMessage>();
    // Decoding the note_off payload gives velocity 0 although the note was built with 63, because
    // the text has no velocity field.
    EXPECT_EQ(off.velocity, 0);
}

TEST(LinkPayloads, TrackRequestsNameTheirTrackOrTheirName)
{
    EXPECT_EQ(encode(assign_track_message(std::nullopt)), R"({"assign_track":{"track":{"chordTrack":0}}})");
    EXPECT_EQ(encode(assign_track_message(3u)), R"({"assign_track":{"track":{"trackId":3}}})");
    EXPECT_EQ(encode(auto_create_and_assign_track_message("New Track")),
              R"({"auto_create_and_assign_track":{"track_name":"New Track"}})");
}

TEST(LinkPayloads, IdentityMessagesCarryTheId)
{
    const std::string id = "00112233445566778899aabbccddeeff";
    EXPECT_EQ(encode(identify_message(id)), R"({"identify":{"uuid":"00112233445566778899aabbccddeeff"}})");
    EXPECT_EQ(encode(id_already_taken_message(id)), R"({"id_already_taken":{"uuid":"00112233445566778899aabbccddeeff"}})");
    // This message names its field restored_uuid, unlike the uuid used by identify and
    // id_already_taken.
    EXPECT_EQ(encode(restored_id_message(id)),
              R"({"track_plugin_did_restore_id_after_initial_connect":{"restored_uuid":"00112233445566778899aabbccddeeff"}})");
    EXPECT_EQ(encode(session_sync_message(5.0)), R"({"session_sync":{"timestamp":5.0}})");
    EXPECT_EQ(encode(log_message("hi")), R"({"log":{"log":"hi"}})");
}

TEST(LinkPayloads, MalformedEntriesThrow)
{
    using Json = nlohmann::json;
    // Each of these throws: no track reference, a negative trackId, a non-string name, no pitch,
    // and a pitch given as text. A missing velocity is not among them, as note_off shows.
    EXPECT_THROW(Json({{"name", "x"}, {"instrument", ""}}).get<TrackInfo>(), std::exception);
    EXPECT_THROW(Json({{"track", {{"trackId", -1}}}, {"name", "x"}, {"instrument", ""}}).get<TrackInfo>(), std::exception);
    EXPECT_THROW(Json({{"track", {{"trackId", 1}}}, {"name", 5}, {"instrument", ""}}).get<TrackInfo>(), std::exception);
    EXPECT_THROW(Json({{"timestamp", 1.0}}).get<NoteMessage>(), std::exception);
    EXPECT_THROW(Json({{"pitch", "C4"}, {"timestamp", 1.0}}).get<NoteMessage>(), std::exception);
}
} // namespace
} // namespace orbelane::music::track_plugins
