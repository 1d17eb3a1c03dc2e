#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace orbelane::music::track_plugins
{
// The names of the link's messages; both plugins use these.
namespace message_name
{
inline constexpr char note_on[] = "note_on";
inline constexpr char note_off[] = "note_off";
inline constexpr char session_sync[] = "session_sync";
inline constexpr char log[] = "log";
inline constexpr char identify[] = "identify";
inline constexpr char track_plugin_did_restore_id_after_initial_connect[] =
    "track_plugin_did_restore_id_after_initial_connect";
inline constexpr char id_already_taken[] = "id_already_taken";
inline constexpr char update_name[] = "update_name";
inline constexpr char list_available_tracks[] = "list_available_tracks";
inline constexpr char assign_track[] = "assign_track";
inline constexpr char auto_create_and_assign_track[] = "auto_create_and_assign_track";
} // namespace message_name

// One message of the link: on the wire a JSON object whose single key is the name and whose
// value is the payload.
struct LinkMessage
{
    std::string name;
    nlohmann::json payload;
};

// Compact JSON, keys in ascending byte order, text outside ASCII as raw UTF-8.
std::string encode(const LinkMessage& message);

// Link messages nest a few levels; text nested deeper is no message. The limit also keeps
// what a receiver builds from hostile text shallow enough for anything that walks it.
inline constexpr int maxMessageDepth = 16;

// The first member of the top-level object. Throws when the text is not JSON, not an
// object, an object without members, or nested deeper than maxMessageDepth.
LinkMessage decode(std::string_view text);

// The messages whose payloads need nothing from the song.
LinkMessage identify_message(const std::string& id);
LinkMessage restored_id_message(const std::string& restoredId);
LinkMessage id_already_taken_message(const std::string& id);
LinkMessage session_sync_message(double timestamp);
LinkMessage log_message(const std::string& text);
LinkMessage auto_create_and_assign_track_message(const std::string& trackName);

// A Track plugin's id: exactly 32 lower-case hexadecimal digits.
bool is_instance_id(std::string_view text);

// payload[key] when it is an instance id; throws otherwise.
std::string instance_id_in(const nlohmann::json& payload, const char* key);
} // namespace orbelane::music::track_plugins
