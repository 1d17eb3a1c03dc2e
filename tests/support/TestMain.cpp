#include "tests/support/JuceTestRun.h"

int main(int argc, char** argv)
{
    return orbelane::testing::run_tests_on_message_thread(argc, argv);
}
