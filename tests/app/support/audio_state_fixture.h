#pragma once

// The audiobook state of a test: settings with the audio module on, a loopback stand-in of the
// three services, a connection the test sets, and the state object once the test makes it.

#include "app/services/app_services_fixture.h"
#include "app/support/audiobook_services.h"
#include "app/support/fake_connectivity.h"
#include "app/support/wait_until.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/audio_provider.h"

#include <memory>

namespace vellumora::testing {

class AudioStateTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        settings = loadedQuietSettings(prefs());
        awaitTask(settings->setAudioEnabled(true));
    }
    void TearDown() override
    {
        audio.reset();
        settings.reset();
        AppServicesTest::TearDown();
    }

    // The state object, once it has read the switch and the connection.
    AudioProvider& makeAudio()
    {
        audio = std::make_unique<AudioProvider>(*settings, connectivity);
        waitUntil([this] { return audio->isInitialized(); });
        return *audio;
    }

    AudiobookServices services;
    FakeConnectivity connectivity;
    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<AudioProvider> audio;
};

} // namespace vellumora::testing
