#pragma once

#include "engine/BlockPlacement.h"
#include "engine/SoundfontAudioSource.h"
#include "model/Guarded.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music
{
// The loaded SoundFont sources by instrument id. The note threads reach a source under a
// shared lock that changes hold only for a moment; the audio thread renders a published
// list of the sources without any lock, and a removed source is handed back only once the
// audio thread has stopped rendering it.
class SoundfontSources
{
public:
    SoundfontSources();
    ~SoundfontSources();
    SoundfontSources(const SoundfontSources&) = delete;
    SoundfontSources& operator=(const SoundfontSources&) = delete;

    // Not the audio thread. A source already stored under id comes back, like a removed one.
    std::unique_ptr<SoundfontAudioSource> add(const std::string& id, std::unique_ptr<SoundfontAudioSource> source);
    // Not the audio thread; waits while the audio thread renders the source. Destroy the
    // result outside every lock.
    std::unique_ptr<SoundfontAudioSource> remove(const std::string& id);

    std::set<std::string> ids() const;

    // Not the audio thread: the source of id, if there is one, under the shared lock.
    void withSource(const std::string& id, const std::function<void(SoundfontAudioSource&)>& use) const;
    // Not the audio thread: every source, under the shared lock.
    void forEach(const std::function<void(SoundfontAudioSource&)>& use) const;

    // Audio thread: replaces the region with the sum of all sources. Never waits.
    void renderNextBlock(const juce::AudioSourceChannelInfo& info, const BlockWindow& block);
    // Audio thread, before a block: every source falls silent at once.
    void cutSound();

private:
    using Table = std::map<std::string, std::unique_ptr<SoundfontAudioSource>>;
    using RenderList = std::vector<SoundfontAudioSource*>;

    std::unique_ptr<const RenderList> publish(const Table& sources);
    void waitUntilNotRendered(const RenderList* list) const;
    const RenderList* enterRendering();

    Guarded<Table> table;
    // The list the audio thread renders; replaced under the table's write lock.
    std::unique_ptr<const RenderList> published;
    std::atomic<const RenderList*> live{nullptr};
    // The list the audio thread is rendering right now, or nullptr.
    std::atomic<const RenderList*> rendering{nullptr};
};
} // namespace orbelane::music
