/*
 * Turns link messages into JSON text and back, and builds the messages whose payloads hold one
 * fixed key. encode wraps the name and payload in a one-member object. decode parses with a depth
 * guard and takes the object's first member. is_instance_id and instance_id_in check ids read from
 * payloads.
 */
#include "engine/link/LinkMessage.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music::track_plugins
{
std::string encode(const LinkMessage& message)
{
    // dump() with no indent gives the compact text.
    return nlohmann::json::object({{message.name, message.payload}}).dump();
}

LinkMessage decode(std::string_view text)
{
    // Refused while parsing: the parser never builds anything deeper than the limit.
    const auto refuseDeepNesting = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // With maxMessageDepth 16, containers at depths 0 to 15 pass, so sixteen nested levels are
        // allowed and a seventeenth throws.
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // The depth of what opens here counts from 0 for the top-level value.
        if (opens && depth >= maxMessageDepth)
            throw std::invalid_argument("a link message nested too deeply");
        return true;
    };
    // Text that is not JSON makes parse throw, so decode reports every failure by throwing.
    auto json = nlohmann::json::parse(text, refuseDeepNesting);
    if (!json.is_object() || json.empty())
        throw std::invalid_argument("a link message is an object with one member");
    // With several members, begin() gives the one whose key sorts first; the others are ignored.
    const auto first = json.begin();
    return {first.key(), std::move(first.value())};
}

LinkMessage identify_message(const std::string& id)
{
    return {message_name::identify, {{"uuid", id}}};
}

LinkMessage restored_id_message(const std::string& restoredId)
{
    return {message_name::track_plugin_did_restore_id_after_initial_connect, {{"restored_uuid", restoredId}}};
}

LinkMessage id_already_taken_message(const std::string& id)
{
    return {message_name::id_already_taken, {{"uuid", id}}};
}

LinkMessage session_sync_message(double timestamp)
{
    return {message_name::session_sync, {{"timestamp", timestamp}}};
}

LinkMessage log_message(const std::string& text)
{
    return {message_name::log, {{"log", text}}};
}

LinkMessage auto_create_and_assign_track_message(const std::string& trackName)
{
    return {message_name::auto_create_and_assign_track, {{"track_name", trackName}}};
}

bool is_instance_id(std::string_view text)
{
    const auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    // Upper-case digits are refused: an id that is otherwise valid fails if it contains 'A'.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), isLowerHex);
}

std::string instance_id_in(const nlohmann::json& payload, const char* key)
{
    // at throws when the key is missing, and get throws when the value is not a string.
    auto id = payload.at(key).get<std::string>();
    if (!is_instance_id(id))
        throw std::invalid_argument("not a Track plugin id");
    return id;
}
} // namespace orbelane::music::track_plugins
