#pragma once

#include "model/Event.h"

#include <string>
#include <utility>
#include <vector>

namespace orbelane::music
{
// The Track plugins connected over the Track link, seen as outputs: each plays the tracks
// whose instrument is its id. Tessaro Main's outputs own one; the standalone program has none.
class TrackPluginOutputs
{
public:
    virtual ~TrackPluginOutputs() = default;

    // Any thread; sent to the identified Track plugin with that id, if one is connected, as
    // "note_on" and "note_off". Velocity 0 … 127.
    virtual void noteOn(const std::string& id, int pitch, int velocity, double timeMs) = 0;
    virtual void noteOff(const std::string& id, int pitch, double timeMs) = 0;
    // To every identified Track plugin.
    virtual void sessionSync(double timeMs) = 0;

    // (display name, id) of every identified Track plugin, in ascending order of id.
    virtual std::vector<std::pair<std::string, std::string>> connectedInstances() const = 0;
    virtual bool isConnected(const std::string& id) const = 0;

    // Whether this instance serves the Track link: only one Tessaro Main per computer can.
    virtual bool isListening() const = 0;

    // The set of identified Track plugins changed. Fires on the message thread.
    virtual Event& changed() = 0;
};
} // namespace orbelane::music
