#include "core/games/game_result.h"

namespace vellumora::core::games {

std::string_view gameKey(GameKind game)
{
    switch (game) {
    case GameKind::hangman:
        return "hangman";
    case GameKind::memory:
        return "memory";
    case GameKind::puzzle:
        return "puzzle";
    }
    return "hangman";
}

} // namespace vellumora::core::games
