/*
 * Keeps the loaded SoundFont sources equal to the instruments the song uses. The constructor syncs
 * once and then again on every project change. syncWith loads what came into use and removes what
 * went out of use. Each load builds its source away from the table, and addPrepared then prepares
 * it at the current block size and rate before publishing it. Failed loads are remembered, so a
 * load is not tried again until the instrument has left the song. prepare and addPrepared share
 * one mutex, so a source added during a prepare still ends up at the new rate.
 */
#include "engine/SoundfontInstruments.h"

#include "model/Query.h"
#include "model/TrackQueries.h"
#include "resources/Resources.h"

#include <iostream>
#include <stdexcept>

namespace orbelane::music
{
bool is_soundfont_file_name(const std::string& name)
{
    // Case-sensitive: "Strings.SF2" is rejected.
    return name.size() >= 4 && name.ends_with(".sf2");
}

// Each built-in id maps to the name of an embedded resource and the name shown to the user.
const std::map<std::string, SoundfontInstruments::BuiltIn> SoundfontInstruments::builtIns{
    {built_in_piano_instrument, {"Piano_sf2", "Grand Piano"}},
};

SoundfontInstruments::SoundfontInstruments(Project& project, juce::File soundfontFolder)
    : soundfontFolder(std::move(soundfontFolder)), project(project)
{
    // Loads what the song uses now before subscribing, so later changes only add or remove the
    // difference.
    syncWithSong();
    songSubscription = project.changed.subscribe([this] { syncWithSong(); });
}

SoundfontInstruments::~SoundfontInstruments() = default;

std::vector<std::pair<std::string, std::string>> SoundfontInstruments::availableInstruments() const
{
    std::vector<std::pair<std::string, std::string>> instruments;
    for (const auto& [id, builtIn] : builtIns)
        instruments.emplace_back(builtIn.displayName, id);
    for (const auto& name : platform::soundfont_file_names(soundfontFolder))
        instruments.emplace_back(name.upToLastOccurrenceOf(".", false, false).toStdString(), name.toStdString());
    return instruments;
}

bool SoundfontInstruments::isBuiltIn(const std::string& id)
{
    return builtIns.contains(id);
}

void SoundfontInstruments::syncWithSong()
{
    syncWith(query<std::set<std::string>>(project.song, instruments_in_use{}));
}

void SoundfontInstruments::withSource(const std::string& instrument,
                                      const std::function<void(SoundfontAudioSource&)>& use) const
{
    sources.withSource(instrument, use);
}

void SoundfontInstruments::prepare(int samplesPerBlock, double newSampleRate)
{
    const std::scoped_lock lock{preparing};
    blockSize = samplesPerBlock;
    sampleRate = newSampleRate;
    sources.forEach([&](SoundfontAudioSource& source) { source.prepareToPlay(samplesPerBlock, newSampleRate); });
}

void SoundfontInstruments::release()
{
    sources.forEach([](SoundfontAudioSource& source) { source.releaseResources(); });
}

void SoundfontInstruments::renderNextBlock(const juce::AudioSourceChannelInfo& info, const BlockWindow& block)
{
    sources.renderNextBlock(info, block);
}

void SoundfontInstruments::cutSound()
{
    sources.cutSound();
}

void SoundfontInstruments::syncWith(const std::set<std::string>& inUse)
{
    const std::scoped_lock lock{syncing};
    // Forgetting the failures of instruments no longer in use lets them be tried again when they
    // come back into use.
    std::erase_if(failedLoads, [&inUse](const auto& id) { return !inUse.contains(id); });
    // A snapshot of the loaded ids. Loads below hold only the syncing mutex, never the table's
    // lock.
    const auto loaded = sources.ids();
    for (const auto& id : inUse)
        if (!loaded.contains(id) && !failedLoads.contains(id))
            load(id);
    // Each source that left the song is removed. Its unique_ptr is destroyed here, after remove
    // has waited for the audio thread.
    for (const auto& id : loaded)
        if (!inUse.contains(id))
            sources.remove(id);
}

void SoundfontInstruments::load(const std::string& id)
{
    // Ids that are neither built-in nor ".sf2" names are skipped without being recorded as failed.
    if (!isBuiltIn(id) && !is_soundfont_file_name(id))
        return;
    try
    {
        addPrepared(id, loadedSource(id));
    }
    catch (const std::exception& failure)
    {
        // Recording the failure stops every later sync from retrying it while the song still uses
        // the id.
        failedLoads.insert(id);
        std::cerr << failure.what() << '\n';
    }
}

std::unique_ptr<SoundfontAudioSource> SoundfontInstruments::loadedSource(const std::string& id) const
{
    // The constructor may throw std::runtime_error, which load catches like any other failure.
    auto source = std::make_unique<SoundfontAudioSource>();
    if (const auto builtIn = builtIns.find(id); builtIn != builtIns.end())
    {
        // Built-ins come from embedded bytes, which loadSoundfont writes through its temporary
        // file.
        if (!source->loadSoundfont(resources::get(builtIn->second.resourceName)))
            throw std::runtime_error("cannot load the built-in SoundFont " + id);
        return source;
    }
    // Only a plain file name that the folder lists: never a path that leads elsewhere.
    if (!platform::soundfont_file_names(soundfontFolder).contains(juce::String{id}))
        throw std::runtime_error("no SoundFont " + id + " in " + soundfontFolder.getFullPathName().toStdString());
    if (!source->loadSoundfont(soundfontFolder.getChildFile(id).getFullPathName()))
        throw std::runtime_error("cannot load the SoundFont " + id);
    return source;
}

void SoundfontInstruments::addPrepared(const std::string& id, std::unique_ptr<SoundfontAudioSource> source)
{
    // Holding preparing while reading blockSize and sampleRate means either this source is in the
    // table before prepare walks it, or it reads the rate prepare set.
    const std::scoped_lock lock{preparing};
    source->prepareToPlay(blockSize, sampleRate);
    sources.add(id, std::move(source));
}
} // namespace orbelane::music
