#pragma once

#include "engine/Outputs.h"
#include "model/Project.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::gui_test
{
struct RecordedNote
{
    bool on = true;
    std::string instrument;
    int pitch = 0;
    // 0 … 127 as the outputs pass it on; 0 for a note-off.
    int velocity = 0;
    double timeMs = 0.0;

    friend bool operator==(const RecordedNote&, const RecordedNote&) = default;
};

// Real outputs of a project whose Track-plugin side records every note-on and note-off it is
// offered, whatever its instrument, and reports the Track plugins a test connects.
class FakeOutputs
{
public:
    explicit FakeOutputs(music::Project& project);
    ~FakeOutputs();
    FakeOutputs(const FakeOutputs&) = delete;
    FakeOutputs& operator=(const FakeOutputs&) = delete;

    // Any thread.
    std::vector<RecordedNote> notes() const;
    void clearNotes();

    // A Track plugin shows up as connected under that (display name, id); changed fires.
    void connectTrackPlugin(const std::string& name, const std::string& id);

    music::Outputs& outputs() { return *realOutputs; }

private:
    class Recorder;
    Recorder* recorder; // owned by the outputs
    std::unique_ptr<music::Outputs> realOutputs;
};
} // namespace orbelane::gui_test
