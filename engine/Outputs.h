#pragma once

#include "engine/DirectMidiOut.h"
#include "engine/NoteCallbacks.h"
#include "engine/SoundfontInstruments.h"
#include "engine/TrackPluginOutputs.h"
#include "model/Event.h"
#include "model/Guarded.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music
{
// What an instrument string selects (Outputs::outputKind).
namespace output_kind
{
inline constexpr int none = 0;
inline constexpr int soundfont = 1;
inline constexpr int directMidi = 2;
inline constexpr int trackPlugin = 3;
} // namespace output_kind

// The single entry point for notes: each note names an instrument string, the instrument of
// its track, and goes to the output whose key equals it: a connected Track plugin, a loaded
// SoundFont instrument or the direct MIDI output.
class Outputs
{
public:
    using DirectMidiOut = orbelane::music::DirectMidiOut;
    // (display name, instrument string) pairs.
    using OutputList = std::vector<std::pair<std::string, std::string>>;
    // By output kind, in ascending order.
    using AvailableOutputs = std::map<int, OutputList>;

    // Without trackPlugins (the standalone program) no Track plugin ever plays.
    explicit Outputs(Project& project, std::unique_ptr<TrackPluginOutputs> trackPlugins = nullptr);
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Any thread but the audio thread; time 0 means now. Velocity 0 … 1.
    void noteOn(const std::string& instrument, int pitch, float velocity, double timeMs);
    void noteOff(const std::string& instrument, int pitch, double timeMs);
    void sessionSync(double timeMs);
    // Whether notes reach the Track plugins; any thread. Off while Main renders offline.
    void playTrackPlugins(bool play) noexcept { trackPluginsPlay = play; }
    // The two note functions, for players and previews.
    NoteCallbacks callbacks();

    // Makes the direct MIDI output available under its id; changed fires.
    void registerDirectMidiOut(DirectMidiOut out);
    std::optional<DirectMidiOut> directMidiOut() const;

    AvailableOutputs availableOutputs() const;
    // Whether these outputs serve the Track link; false without Track plugins and for a
    // second Tessaro Main, whose server found the link's port taken.
    bool isTrackLinkListening() const;
    int outputKind(const std::string& instrument) const;

    // The output menu of a track: "Tessaro Main Midi Out" when the direct MIDI output exists,
    // the submenu "Tessaro Track Plugin" when the Track link exists, and "Built-In Instruments" when SoundFonts are offered;
    // the item of currentInstrument is ticked, and choosing an item calls onSelect with its
    // instrument string.
    static juce::PopupMenu buildOutputMenu(const AvailableOutputs& outputs, const std::string& currentInstrument,
                                           std::function<void(const std::string&)> onSelect);

    // New tracks get the built-in piano, and the SoundFont instruments are offered.
    bool useBuiltInInstrumentByDefault = true;
    // The set of available outputs changed. Fires on the message thread.
    Event changed;

    Project& project;
    SoundfontInstruments soundfonts;

private:
    std::unique_ptr<TrackPluginOutputs> trackPlugins;
    std::atomic<bool> trackPluginsPlay{true};
    Event::Subscription trackPluginsSubscription;
    Guarded<std::optional<DirectMidiOut>> directMidi;
};
} // namespace orbelane::music
