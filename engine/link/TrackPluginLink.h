#pragma once

#include "engine/TrackPluginOutputs.h"
#include "engine/link/Connections.h"
#include "engine/link/TrackAssignments.h"
#include "model/Project.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music::track_plugins
{
// Tessaro Main's Track plugins as outputs: the Track-link server with the track assignments
// over the project. A note for an identified Track plugin's id goes to that plugin.
class TrackPluginLink final : public TrackPluginOutputs
{
public:
    // Listens on 127.0.0.1:port; port 0 picks a free one (tests).
    explicit TrackPluginLink(Project& project, int port = Connections::defaultPort);
    // Stops the assignments' queued work, then the server with every connection thread, and
    // only then lets the assignments go.
    ~TrackPluginLink() override;

    void noteOn(const std::string& id, int pitch, int velocity, double timeMs) override;
    void noteOff(const std::string& id, int pitch, double timeMs) override;
    void sessionSync(double timeMs) override;

    std::vector<std::pair<std::string, std::string>> connectedInstances() const override;
    bool isConnected(const std::string& id) const override;
    Event& changed() override;
    bool isListening() const override;

    Connections& connections() { return *server; }

private:
    std::unique_ptr<Connections> server;
    TrackAssignments assignments;
};
} // namespace orbelane::music::track_plugins
