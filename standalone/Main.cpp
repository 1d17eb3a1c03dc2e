/*
 * Names TessaroApplication as the JUCE application, which the macro's generated entry point
 * creates and runs.
 */
#include "standalone/TessaroApplication.h"

START_JUCE_APPLICATION(TessaroApplication)
