// Fixture: fresh null platform services for each test, with the lock table on.
#pragma once

#include <gtest/gtest.h>

#include "core/locktable.h"
#include "core/log.h"
#include "platform/null/null_audio.h"
#include "platform/null/null_dialog.h"
#include "platform/null/null_input.h"
#include "platform/null/null_platform.h"

// Installs the fixture's own clock, host, video, dialog, input and audio objects before each test.
// Tear-down puts `NullServices()` back in their place while the members still exist, so the
// platform is never left pointing at a destroyed fixture.
class NullPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::Install({&clock, &host, &video, &dialog, &input, &audio});
        g_lockTable.Enable();
        g_log = LogInf();
    }
    void TearDown() override {
        g_lockTable.Disable();
        plat::Install(plat::NullServices());
    }

    plat::NullClock clock;
    plat::NullHost host;
    plat::NullVideo video;
    plat::NullDialogFactory dialog;
    plat::NullInput input;
    plat::NullAudio audio;
};
