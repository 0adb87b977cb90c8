// The devices the screens use: the camera and the microphone's speech recogniser.

#include "ui/frame/app_state.h"

#include "platform/audio_source_microphone.h"
#include "platform/multimedia_camera.h"
#include "platform/pocketsphinx_recognizer.h"
#include "platform/speech_decoder.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/camera_viewfinder.h"

namespace vellumora {

// Made on first use. The viewfinder callback keeps a plain pointer to the sheet host, so sheets_
// must be set before the first call and outlive the camera.
Camera& AppState::camera()
{
    if (!camera_) {
        SheetHost* sheets = sheets_.get();
        camera_ = std::make_unique<MultimediaCamera>(
            [sheets](CameraShot* shot) { showCameraViewfinder(*sheets, shot); });
    }
    return *camera_;
}

// Destroys the camera held so far, so references obtained from camera() end here. After a null
// argument the next camera() call builds the default one.
void AppState::replaceCamera(std::unique_ptr<Camera> camera)
{
    camera_ = std::move(camera);
}

SpeechRecognizer& AppState::speech()
{
    if (!speech_) {
        const ThemeProvider* settings = settings_.get();
        // The language is read from the settings each time the callback runs, so a change of
        // locale needs no new recogniser.
        speech_ = std::make_unique<PocketSphinxRecognizer>(
            [settings] { return settings->locale().languageCode; },
            AudioSourceMicrophone::factory(), SpeechDecoder::defaultModelDir());
    }
    return *speech_;
}

void AppState::replaceSpeech(std::unique_ptr<SpeechRecognizer> speech)
{
    speech_ = std::move(speech);
}

} // namespace vellumora
