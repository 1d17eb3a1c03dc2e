#pragma once

#include "model/Project.h"
#include "model/Song.h"

#include <memory>
#include <string>

namespace orbelane::gui_test
{
// The song of tests/support/gui/songs/<name>.json. Throws when there is none or it does not read.
// "sketch": Part A (Verse: A minor and F7 with a voicing, bass notes; Bridge in D Dorian) and
// Outro, tracks Bass and Lead, instruments fake_chords, fake_bass, fake_lead.
// "empty": the default song, without sections or tracks.
music::Song fixture_song(const std::string& name);

// A project holding that song, with a fresh history.
std::unique_ptr<music::Project> fixture_project(const std::string& name);
} // namespace orbelane::gui_test
