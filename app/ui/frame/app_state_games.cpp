// The mini-games' state objects, each made when a screen first asks for it.

#include "ui/frame/app_state.h"

#include "platform/timer_scheduler.h"
#include "providers/games/hangman_provider.h"
#include "services/ffi_service.h"

namespace vellumora {

HangmanProvider& AppState::hangman()
{
    if (!hangman_) {
        hangman_ = std::make_unique<HangmanProvider>(FfiService::instance(), prefs_,
                                                     GameStateBase::Deps{TimerScheduler::system()});
    }
    return *hangman_;
}

void AppState::replaceHangman(std::unique_ptr<HangmanProvider> hangman)
{
    hangman_ = std::move(hangman);
}

} // namespace vellumora
