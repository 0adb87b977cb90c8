#include "core/games/game_achievements.h"

namespace vellumora::core::games {

std::vector<std::string> achievementsEarned(const GameResult& r)
{
    std::vector<std::string> ids;
    const auto earn = [&ids](bool condition, const char* id) {
        if (condition)
            ids.emplace_back(id);
    };
    switch (r.game) {
    case GameKind::hangman:
        earn(r.won, "hangman_first_win");
        earn(r.won && r.errors == 0 && r.hintsUsed == 0, "hangman_flawless");
        earn(r.won && r.difficulty == "hard", "hangman_hard_win");
        break;
    case GameKind::memory:
        earn(true, "memory_first_win");
        earn(r.errors == 0, "memory_perfect");
        earn(r.difficulty == "master", "memory_master");
        break;
    case GameKind::puzzle:
        earn(true, "puzzle_first_win");
        earn(r.moves <= r.parMoves, "puzzle_under_par");
        earn(r.difficulty == "hard", "puzzle_master");
        break;
    }
    return ids;
}

} // namespace vellumora::core::games
