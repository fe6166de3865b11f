#pragma once

#include <QtTest>

// Playback needs a sound server. The test command starts one and asks for the test to run;
// elsewhere it is skipped.
#define REQUIRE_SOUND_SERVER()                                                                     \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {                                         \
            if (!qEnvironmentVariableIsEmpty("ONDULO_REQUIRE_AUDIO"))                              \
                QFAIL("the sound server the test command starts is not there");                    \
            QSKIP("no sound server (PULSE_SERVER) to play to");                                    \
        }                                                                                          \
    } while (false)
