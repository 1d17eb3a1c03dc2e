/*
 * Builds transport handles from lambdas that capture the player, and the link flag, by reference,
 * so each handle must not outlive them. The two-argument form starts from the plain handle and
 * fills in the two host-link accessors.
 */
#include "engine/TransportControl.h"

#include "engine/ProjectPlayer.h"

namespace orbelane::music
{
TransportControl transport_control_of(ProjectPlayer& player)
{
    return {
        .isPlaying = [&player] { return player.playing.load(); },
        .setPlaying = [&player](bool play) { player.playing.exchange(play); },
        .getPosition = [&player] { return player.position.load(); },
        .setPosition = [&player](MusicalTime time) { player.position.exchange(time); },
        .isLinkedToHost = {},
        .setLinkedToHost = {},
    };
}

TransportControl transport_control_of(ProjectPlayer& player, std::atomic<bool>& linkedToHost)
{
    // The copy's four playback accessors stay as built.
    auto transport = transport_control_of(player);
    transport.isLinkedToHost = [&linkedToHost] { return linkedToHost.load(); };
    transport.setLinkedToHost = [&linkedToHost](bool linked) { linkedToHost.exchange(linked); };
    return transport;
}
} // namespace orbelane::music
