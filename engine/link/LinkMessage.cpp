#include "engine/link/LinkMessage.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music::track_plugins
{
std::string encode(const LinkMessage& message)
{
    return nlohmann::json::object({{message.name, message.payload}}).dump();
}

LinkMessage decode(std::string_view text)
{
    const auto json = nlohmann::json::parse(text);
    if (!json.is_object() || json.empty())
        throw std::invalid_argument("a link message is an object with one member");
    const auto first = json.begin();
    return {first.key(), first.value()};
}

bool is_instance_id(std::string_view text)
{
    const auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return text.size() == 32 && std::all_of(text.begin(), text.end(), isLowerHex);
}

std::string instance_id_in(const nlohmann::json& payload, const char* key)
{
    auto id = payload.at(key).get<std::string>();
    if (!is_instance_id(id))
        throw std::invalid_argument("not a Track plugin id");
    return id;
}
} // namespace orbelane::music::track_plugins
