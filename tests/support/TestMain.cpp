#include "tests/support/JuceTestRun.h"

// Thread-local variables of JUCE and of a loaded bundle live in blocks glibc allocates with
// malloc. AddressSanitizer's runtime guesses such a block's bounds from a header older glibc put
// in front of it and, when the block happens to start 16 bytes into a page, reads garbage bounds
// that crash LeakSanitizer at exit. Without the guess the blocks are still found, as heap memory
// glibc's thread data points to. Visible, so that the shared sanitizer runtime finds it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    return orbelane::testing::run_tests_on_message_thread(argc, argv);
}
