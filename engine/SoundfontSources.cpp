/*
 * Holds the same sources in two views. One is a guarded map for the note threads; the other is a
 * flat pointer list for the audio thread, published through an atomic. Each change, under the
 * write lock, builds a new list, points live at it and retires the old one. The writer then yields
 * until the audio thread no longer announces the retired list, so that list and any removed source
 * are freed only after the last block that could read them.
 */
#include "engine/SoundfontSources.h"

#include <utility>

namespace orbelane::music
{
// An empty list is published from the start, so live is never null for the audio thread.
SoundfontSources::SoundfontSources() : published(std::make_unique<const RenderList>())
{
    live = published.get();
}

SoundfontSources::~SoundfontSources() = default;

std::unique_ptr<SoundfontAudioSource> SoundfontSources::add(const std::string& id,
                                                            std::unique_ptr<SoundfontAudioSource> source)
{
    std::unique_ptr<SoundfontAudioSource> previous;
    std::unique_ptr<const RenderList> retired;
    table.write([&](Table& sources) {
        previous = std::exchange(sources[id], std::move(source));
        retired = publish(sources);
    });
    // The wait comes after the write lock is released, so note threads are not held while the
    // audio thread finishes a block.
    waitUntilNotRendered(retired.get());
    return previous;
}

std::unique_ptr<SoundfontAudioSource> SoundfontSources::remove(const std::string& id)
{
    std::unique_ptr<SoundfontAudioSource> removed;
    std::unique_ptr<const RenderList> retired;
    table.write([&](Table& sources) {
        auto node = sources.extract(id);
        // An unknown id publishes nothing; retired stays null and the wait returns at once.
        if (node.empty())
            return;
        removed = std::move(node.mapped());
        retired = publish(sources);
    });
    waitUntilNotRendered(retired.get());
    return removed;
}

std::set<std::string> SoundfontSources::ids() const
{
    std::set<std::string> result;
    table.read([&result](const Table& sources) {
        for (const auto& entry : sources)
            result.insert(entry.first);
    });
    return result;
}

void SoundfontSources::withSource(const std::string& id,
                                  const std::function<void(SoundfontAudioSource&)>& use) const
{
    table.read([&id, &use](const Table& sources) {
        if (const auto found = sources.find(id); found != sources.end())
            use(*found->second);
    });
}

void SoundfontSources::forEach(const std::function<void(SoundfontAudioSource&)>& use) const
{
    table.read([&use](const Table& sources) {
        for (const auto& entry : sources)
            use(*entry.second);
    });
}

void SoundfontSources::renderNextBlock(const juce::AudioSourceChannelInfo& info, const BlockWindow& block)
{
    // The region is cleared first because every source adds into it.
    info.clearActiveBufferRegion();
    for (auto* source : *enterRendering())
        source->renderNextBlock(info, block);
    // Clearing the announcement lets a writer waiting on this list go on and free it.
    rendering = nullptr;
}

void SoundfontSources::cutSound()
{
    for (auto* source : *enterRendering())
        source->cutSound();
    rendering = nullptr;
}

std::unique_ptr<const SoundfontSources::RenderList> SoundfontSources::publish(const Table& sources)
{
    auto next = std::make_unique<RenderList>();
    next->reserve(sources.size());
    for (const auto& entry : sources)
        next->push_back(entry.second.get());
    // live switches before the old list is handed back, so from now on enterRendering can only
    // settle on the new list.
    live = next.get();
    return std::exchange(published, std::move(next));
}

void SoundfontSources::waitUntilNotRendered(const RenderList* list) const
{
    while (list != nullptr && rendering == list)
        juce::Thread::yield();
}

const SoundfontSources::RenderList* SoundfontSources::enterRendering()
{
    // Announce the list before using it, then make sure it was not replaced in between: a
    // writer that replaced it either sees the announcement and waits, or we see its new list.
    for (auto* list = live.load();;)
    {
        rendering = list;
        auto* const current = live.load();
        // For example, the audio thread reads list A while a writer publishes B and checks
        // rendering before A is announced; the second read sees B, and the loop announces B
        // instead.
        if (current == list)
            return list;
        list = current;
    }
}
} // namespace orbelane::music
