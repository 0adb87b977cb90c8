// The mini-games' state objects, each made when a screen first asks for it.

#include "ui/frame/state/app_state.h"

#include "platform/timer_scheduler.h"
#include "providers/games/hangman_provider.h"
#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"
#include "services/bridge/ffi_service.h"

namespace vellumora {

// The game belongs to AppState rather than to a screen, so leaving and reopening the screen finds
// the same game. Unlike the two games below, this one also receives the preferences.
HangmanProvider& AppState::hangman()
{
    if (!hangman_) {
        hangman_ = std::make_unique<HangmanProvider>(FfiService::instance(), prefs_,
                                                     GameStateBase::Deps{TimerScheduler::system()});
    }
    return *hangman_;
}

// Destroys the previous game; anything still holding a reference from hangman() must be gone
// first.
void AppState::replaceHangman(std::unique_ptr<HangmanProvider> hangman)
{
    hangman_ = std::move(hangman);
}

MemoryGameProvider& AppState::memoryGame()
{
    if (!memoryGame_) {
        memoryGame_ = std::make_unique<MemoryGameProvider>(
            FfiService::instance(), GameStateBase::Deps{TimerScheduler::system()});
    }
    return *memoryGame_;
}

// With null, the next memoryGame() call makes a fresh default game.
void AppState::replaceMemoryGame(std::unique_ptr<MemoryGameProvider> memory)
{
    memoryGame_ = std::move(memory);
}

// Made once on the system timers; later calls return the same puzzle, with its progress, until it
// is replaced.
SlidingPuzzleProvider& AppState::slidingPuzzle()
{
    if (!slidingPuzzle_) {
        slidingPuzzle_ = std::make_unique<SlidingPuzzleProvider>(
            FfiService::instance(), GameStateBase::Deps{TimerScheduler::system()});
    }
    return *slidingPuzzle_;
}

void AppState::replaceSlidingPuzzle(std::unique_ptr<SlidingPuzzleProvider> puzzle)
{
    slidingPuzzle_ = std::move(puzzle);
}

} // namespace vellumora
