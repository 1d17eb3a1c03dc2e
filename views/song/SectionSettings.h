#pragma once

#include "toolkit/EditedTextField.h"
#include "toolkit/ThisGuard.h"
#include "model/Event.h"
#include "model/Gesture.h"
#include "model/Path.h"
#include "model/Project.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orbelane::music::ui
{
// The call-out of the section menu's "Name and Color": a name field and the section colours
// (the model's section_colour_table) for the sections it was opened for. Everything changed in one open panel is one
// undo step. When an edit meanwhile changed those sections (an undo, a move, a new song), the
// panel closes without applying anything. The name field keeps the keyboard focus while the
// user types; Return and Escape hand it to the panel, where the editor's command keys act at
// once and a further Escape closes the panel. The name is applied as it is typed: whatever then
// saves, closes or replaces the song finds it there, and the name the panel shows is the song's.
class SectionSettings : public juce::Component
{
public:
    static constexpr int width = 280;
    static constexpr int height = 112;

    SectionSettings(std::set<Path> paths, Project& project);

    void resized() override;

    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::TextButton& getColourButton(std::size_t index) { return colourButtons[index]; }

private:
    void applyColour(const Color& colour);
    void applyName();
    // An edit from elsewhere: the panel closes when it took the sections away, and otherwise
    // shows the name the song now holds.
    void songChangedElsewhere();
    // Applies the command to the sections the panel was opened for; closes the panel instead
    // when they are no longer those sections.
    void applyToSameSections(CommandHistory::SongCommand command);
    void close();

    bool committed = false;
    Project& project;
    std::set<Path> paths;
    // The ids of the sections at paths when the panel opened.
    std::optional<std::vector<std::uint32_t>> sectionIds;
    std::unique_ptr<Gesture> gesture;
    std::array<juce::TextButton, section_colour_table.size()> colourButtons;
    EditedTextField nameEditor;
    bool applying = false;
    Event::Subscription projectChanged;
    ThisGuard guard;
};

// The ids of the sections at the paths, in path order; none when a path names no section.
std::optional<std::vector<std::uint32_t>> section_ids_at(const Project& project, const std::set<Path>& paths);
} // namespace orbelane::music::ui
