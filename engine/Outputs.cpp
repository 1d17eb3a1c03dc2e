/*
 * Routes each note by its instrument string: to the Track plugins when they exist and
 * trackPluginsPlay is on, to the SoundFont instruments through withSource, and to the registered
 * direct MIDI output when its id matches. Track plugins and SoundFonts get the velocity as a
 * truncated 0 … 127 integer; the direct MIDI output gets the float. The same strings drive
 * outputKind, availableOutputs and the output menu, whose actions return the chosen string through
 * onSelect.
 */
#include "engine/Outputs.h"

namespace orbelane::music
{
namespace
{
// Velocities reach Track plugins and SoundFonts truncated, not rounded.
int truncated_midi_velocity(float velocity)
{
    // Example: 0.5 gives 63.5, cut to 63; 1.0 gives 127; NaN and negatives give 0.
    return static_cast<int>(clamp_velocity(velocity) * 127.0f);
}

void add_item(juce::PopupMenu& menu, const std::string& name, const std::string& instrument,
              const std::string& currentInstrument, const std::function<void(const std::string&)>& onSelect)
{
    juce::PopupMenu::Item item{juce::String::fromUTF8(name.c_str())};
    item.setTicked(instrument == currentInstrument);
    // The lambda holds its own copies of onSelect and the instrument string, so the action still
    // works after this call returns.
    item.setAction([onSelect, instrument] { onSelect(instrument); });
    menu.addItem(std::move(item));
}
} // namespace

Outputs::Outputs(Project& project, std::unique_ptr<TrackPluginOutputs> trackPlugins)
    : project(project), soundfonts(project), trackPlugins(std::move(trackPlugins))
{
    if (this->trackPlugins != nullptr)
        trackPluginsSubscription = this->trackPlugins->changed().subscribe(changed.notifier);
}

Outputs::~Outputs() = default;

void Outputs::noteOn(const std::string& instrument, int pitch, float velocity, double timeMs)
{
    const auto truncatedVelocity = truncated_midi_velocity(velocity);
    if (trackPlugins != nullptr && trackPluginsPlay)
        trackPlugins->noteOn(instrument, pitch, truncatedVelocity, timeMs);
    // One reference captured: the callable fits std::function's own storage, no allocation.
    const NoteEvent event{timeMs, pitch, truncatedVelocity};
    soundfonts.withSource(instrument,
                          [&event](SoundfontAudioSource& source) { source.noteOn(event.key, event.velocity, event.timeMs); });
    // The direct MIDI output gets the float velocity as given, not the truncated integer.
    directMidi.read([&](const std::optional<DirectMidiOut>& out) {
        if (out && out->id == instrument)
            out->noteOn(pitch, velocity, timeMs);
    });
}

void Outputs::noteOff(const std::string& instrument, int pitch, double timeMs)
{
    if (trackPlugins != nullptr && trackPluginsPlay)
        trackPlugins->noteOff(instrument, pitch, timeMs);
    const NoteEvent event{timeMs, pitch, 0};
    soundfonts.withSource(instrument, [&event](SoundfontAudioSource& source) { source.noteOff(event.key, event.timeMs); });
    directMidi.read([&](const std::optional<DirectMidiOut>& out) {
        if (out && out->id == instrument)
            out->noteOff(pitch, timeMs);
    });
}

void Outputs::sessionSync(double timeMs)
{
    // Only the presence of the Track plugins is checked here, not trackPluginsPlay.
    if (trackPlugins != nullptr)
        trackPlugins->sessionSync(timeMs);
}

NoteCallbacks Outputs::callbacks()
{
    // Both callables capture this, so they must not be called after this Outputs is destroyed.
    return {
        .noteOn = [this](const std::string& instrument, int pitch, float velocity,
                         double timeMs) { noteOn(instrument, pitch, velocity, timeMs); },
        .noteOff = [this](const std::string& instrument, int pitch, double timeMs) { noteOff(instrument, pitch, timeMs); },
    };
}

void Outputs::registerDirectMidiOut(DirectMidiOut out)
{
    // Replaces any earlier registration; changed fires only after the write has finished.
    directMidi.write([&out](std::optional<DirectMidiOut>& registered) { registered = std::move(out); });
    changed.notify();
}

std::optional<Outputs::DirectMidiOut> Outputs::directMidiOut() const
{
    std::optional<DirectMidiOut> copy;
    // The copy is taken under the guard, so the caller keeps a value that later registrations
    // cannot change.
    directMidi.read([&copy](const std::optional<DirectMidiOut>& registered) { copy = registered; });
    return copy;
}

bool Outputs::isTrackLinkListening() const
{
    return trackPlugins != nullptr && trackPlugins->isListening();
}

Outputs::AvailableOutputs Outputs::availableOutputs() const
{
    AvailableOutputs outputs;
    // SoundFont instruments are listed only while the built-in instrument is the default.
    if (useBuiltInInstrumentByDefault)
        outputs[output_kind::soundfont] = soundfonts.availableInstruments();
    if (const auto direct = directMidiOut())
        outputs[output_kind::directMidi] = {{direct->name, direct->id}};
    // Without the Track link (the standalone program) the Track-plugin kind does not exist.
    if (trackPlugins != nullptr)
        outputs[output_kind::trackPlugin] = trackPlugins->connectedInstances();
    return outputs;
}

int Outputs::outputKind(const std::string& instrument) const
{
    // Checked in this order, so an id that is also a SoundFont name or a connected plugin counts
    // as direct MIDI.
    if (const auto direct = directMidiOut(); direct && direct->id == instrument)
        return output_kind::directMidi;
    if (SoundfontInstruments::isBuiltIn(instrument) || is_soundfont_file_name(instrument))
        return output_kind::soundfont;
    if (trackPlugins != nullptr && trackPlugins->isConnected(instrument))
        return output_kind::trackPlugin;
    return output_kind::none;
}

juce::PopupMenu Outputs::buildOutputMenu(const AvailableOutputs& outputs, const std::string& currentInstrument,
                                         std::function<void(const std::string&)> onSelect)
{
    juce::PopupMenu menu;
    // Sections come in a fixed order: direct MIDI, then the Track plugin submenu, then the
    // built-in instruments. The direct MIDI item shows a fixed label, and its name goes unused.
    if (const auto direct = outputs.find(output_kind::directMidi); direct != outputs.end())
        for (const auto& [name, id] : direct->second)
            add_item(menu, "Tessaro Main Midi Out", id, currentInstrument, onSelect);

    if (const auto plugins = outputs.find(output_kind::trackPlugin); plugins != outputs.end())
    {
        juce::PopupMenu trackPluginMenu;
        // The auto-connect item comes first and selects default_instrument; it is ticked when the
        // track already uses that string.
        add_item(trackPluginMenu, "Auto-connect to next plugin instance", default_instrument, currentInstrument,
                 onSelect);
        for (const auto& [name, id] : plugins->second)
            add_item(trackPluginMenu, name, id, currentInstrument, onSelect);
        menu.addSubMenu("Tessaro Track Plugin", trackPluginMenu);
    }

    if (const auto instruments = outputs.find(output_kind::soundfont); instruments != outputs.end())
    {
        juce::PopupMenu instrumentMenu;
        for (const auto& [name, id] : instruments->second)
            add_item(instrumentMenu, name, id, currentInstrument, onSelect);
        menu.addSubMenu("Built-In Instruments", instrumentMenu);
    }
    return menu;
}
} // namespace orbelane::music
