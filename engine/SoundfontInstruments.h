#pragma once

#include "engine/BlockPlacement.h"
#include "engine/SoundfontSources.h"
#include "model/Event.h"
#include "model/Project.h"
#include "platform/SoundfontFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music
{
// At least 4 characters long and ending in ".sf2" (lower case).
bool is_soundfont_file_name(const std::string& name);

// The sound of the system: the built-in piano and the SoundFonts of the SoundFonts folder.
// Exactly the instruments that the song uses are loaded: every change of the song loads
// what came into use and unloads what went out of use.
class SoundfontInstruments
{
public:
    struct BuiltIn
    {
        std::string resourceName;
        std::string displayName;
    };

    static const std::map<std::string, BuiltIn> builtIns;

    // Loads what the song uses and follows its changes from then on.
    explicit SoundfontInstruments(Project& project,
                                  juce::File soundfontFolder = platform::default_soundfont_folder());
    ~SoundfontInstruments();
    SoundfontInstruments(const SoundfontInstruments&) = delete;
    SoundfontInstruments& operator=(const SoundfontInstruments&) = delete;

    // (display name, instrument id): the built-ins, then every SoundFont of the folder.
    std::vector<std::pair<std::string, std::string>> availableInstruments() const;
    static bool isBuiltIn(const std::string& id);

    // Loading happens outside every lock that the audio and note threads wait for; a source
    // joins or leaves in a moment. A load that fails is reported on standard error and not
    // tried again while the instrument stays in use.
    void syncWithSong();

    // The note threads: the loaded source of the instrument, if there is one. Waits only
    // while a source joins or leaves; a source is never destroyed during the call.
    void withSource(const std::string& instrument, const std::function<void(SoundfontAudioSource&)>& use) const;

    // Not while rendering.
    void prepare(int samplesPerBlock, double newSampleRate);
    void release();
    // Audio thread: replaces the region with the sum of the loaded instruments.
    void renderNextBlock(const juce::AudioSourceChannelInfo& info, const BlockWindow& block);
    // Audio thread, before a block: every instrument falls silent at once.
    void cutSound();

private:
    void syncWith(const std::set<std::string>& inUse);
    void load(const std::string& id);
    std::unique_ptr<SoundfontAudioSource> loadedSource(const std::string& id) const;
    void addPrepared(const std::string& id, std::unique_ptr<SoundfontAudioSource> source);

    juce::File soundfontFolder;
    Project& project;
    SoundfontSources sources;

    std::mutex preparing; // a source is prepared and added, or all are prepared, at one time
    std::atomic<int> blockSize{0};
    std::atomic<double> sampleRate{0.0};

    std::mutex syncing;
    std::set<std::string> failedLoads;

    Event::Subscription songSubscription;
};
} // namespace orbelane::music
