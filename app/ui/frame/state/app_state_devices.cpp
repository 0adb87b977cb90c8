// The devices the screens use: the camera, the microphone's speech recogniser and the audiobooks'
// players.

#include "ui/frame/state/app_state.h"

#include "platform/audio/audio_source_microphone.h"
#include "platform/audio/qt_audio_player.h"
#include "platform/camera/multimedia_camera.h"
#include "platform/connectivity/connectivity.h"
#include "platform/speech/pocketsphinx_recognizer.h"
#include "platform/speech/speech_decoder.h"
#include "providers/audio_provider.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/covers/camera_viewfinder.h"

namespace vellumora {

Camera& AppState::camera()
{
    if (!camera_) {
        // The callback captures the sheet host itself, not `this`. It keeps the pointer read here,
        // so that host must still exist whenever the camera shows a viewfinder.
        SheetHost* sheets = sheets_.get();
        camera_ = std::make_unique<MultimediaCamera>(
            [sheets](CameraShot* shot) { showCameraViewfinder(*sheets, shot); });
    }
    return *camera_;
}

// Destroys the previous camera, so a reference from camera() must not be kept across this call.
// Null brings the default back on the next camera() call.
void AppState::replaceCamera(std::unique_ptr<Camera> camera)
{
    camera_ = std::move(camera);
}

SpeechRecognizer& AppState::speech()
{
    if (!speech_) {
        const ThemeProvider* settings = settings_.get();
        // The language is passed as a function, so the recogniser can ask for the current one
        // after the settings change instead of staying with the one at creation.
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

AudioProvider& AppState::audio()
{
    if (!audio_)
        audio_ = std::make_unique<AudioProvider>(*settings_, Connectivity::instance());
    return *audio_;
}

// The old provider is destroyed here, and references to it end with it.
void AppState::replaceAudio(std::unique_ptr<AudioProvider> audio)
{
    audio_ = std::move(audio);
}

const AudioPlayerFactory& AppState::audioPlayers()
{
    // What is kept is the factory, not a player: each call of the default one makes a new
    // QtAudioPlayer that belongs to its caller.
    if (!audioPlayers_)
        audioPlayers_ = [] { return std::make_unique<QtAudioPlayer>(); };
    return audioPlayers_;
}

} // namespace vellumora
