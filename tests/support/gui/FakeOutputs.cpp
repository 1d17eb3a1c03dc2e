/*
 * Builds real outputs for a project around a recording Track-plugin side. The Recorder is handed
 * to the outputs, which own it, while FakeOutputs keeps a raw pointer to read and clear the notes
 * and to add connected plugins. Every Recorder member that touches its lists takes the one mutex,
 * so notes can be read from any thread while others are recorded.
 */
#include "tests/support/gui/FakeOutputs.h"

#include "engine/TrackPluginOutputs.h"

#include <algorithm>
#include <mutex>

namespace orbelane::gui_test
{
class FakeOutputs::Recorder : public music::TrackPluginOutputs
{
public:
    void noteOn(const std::string& id, int pitch, int velocity, double timeMs) override
    {
        // Velocity arrives already scaled by the outputs: the kit's test passes 1.0f and 127 is
        // recorded.
        record({true, id, pitch, velocity, timeMs});
    }

    void noteOff(const std::string& id, int pitch, double timeMs) override { record({false, id, pitch, 0, timeMs}); }

    // Session sync is accepted and not recorded.
    void sessionSync(double) override {}

    std::vector<std::pair<std::string, std::string>> connectedInstances() const override
    {
        const std::lock_guard lock{mutex};
        return connected;
    }

    bool isConnected(const std::string& id) const override
    {
        const std::lock_guard lock{mutex};
        // Matches on the id, the pair's second, not on the display name.
        return std::any_of(connected.begin(), connected.end(), [&](const auto& plugin) { return plugin.second == id; });
    }

    Event& changed() override { return changedEvent; }

    // As the one Tessaro Main of the computer, so no editor shows the second-instance notice.
    bool isListening() const override { return true; }

    void connect(const std::string& name, const std::string& id)
    {
        {
            const std::lock_guard lock{mutex};
            connected.emplace_back(name, id);
            // Kept sorted by id, so the listing does not depend on the order a test connects in:
            // connecting "plugin-2" then "plugin-1" lists plugin-1 first. The same id connected
            // twice gives two entries.
            std::sort(connected.begin(), connected.end(),
                      [](const auto& a, const auto& b) { return a.second < b.second; });
        }
        // Notified after the lock is released, so a subscriber that calls back into
        // connectedInstances or isConnected does not deadlock on the non-recursive mutex.
        changedEvent.notify();
    }

    std::vector<RecordedNote> notes() const
    {
        const std::lock_guard lock{mutex};
        return recorded;
    }

    void clear()
    {
        const std::lock_guard lock{mutex};
        recorded.clear();
    }

private:
    void record(RecordedNote note)
    {
        const std::lock_guard lock{mutex};
        recorded.push_back(std::move(note));
    }

    mutable std::mutex mutex;
    std::vector<RecordedNote> recorded;
    std::vector<std::pair<std::string, std::string>> connected;
    Event changedEvent;
};

FakeOutputs::FakeOutputs(music::Project& project)
{
    auto ownRecorder = std::make_unique<Recorder>();
    // The raw pointer is taken before ownership moves into the outputs. It stays valid only while
    // realOutputs lives.
    recorder = ownRecorder.get();
    realOutputs = std::make_unique<music::Outputs>(project, std::move(ownRecorder));
}

FakeOutputs::~FakeOutputs() = default;

std::vector<RecordedNote> FakeOutputs::notes() const
{
    return recorder->notes();
}

void FakeOutputs::clearNotes()
{
    recorder->clear();
}

void FakeOutputs::connectTrackPlugin(const std::string& name, const std::string& id)
{
    recorder->connect(name, id);
}
} // namespace orbelane::gui_test
