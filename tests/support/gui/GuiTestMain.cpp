#include "tests/support/JuceTestRun.h"
#include "tests/support/gui/Snapshots.h"

#include <string_view>

// Runs the GUI tests on JUCE's message thread. --snapshots=<folder> makes the tests write PNGs
// of what they draw into that folder.
int main(int argc, char** argv)
{
    constexpr std::string_view option = "--snapshots=";
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument{argv[i]};
        if (argument.starts_with(option))
            orbelane::gui_test::set_snapshot_folder(
                juce::File::getCurrentWorkingDirectory().getChildFile(juce::String{argument.substr(option.size()).data()}));
        else
            argv[kept++] = argv[i];
    }
    return orbelane::testing::run_tests_on_message_thread(kept, argv);
}
