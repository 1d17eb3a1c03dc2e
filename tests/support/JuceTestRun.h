#pragma once

namespace orbelane::testing
{
// Runs the GoogleTest tests of argv on an initialised JUCE message thread and returns the
// program's exit code. A test that waits for posted messages or windows runs the dispatch
// loop itself.
int run_tests_on_message_thread(int argc, char** argv);
} // namespace orbelane::testing
