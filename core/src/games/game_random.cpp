#include "core/games/game_random.h"

namespace vellumora::core::games {

GameRandom::GameRandom()
{
    std::random_device device;
    engine_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

std::uint64_t GameRandom::below(std::uint64_t bound)
{
    // Rejects the top partial block of the engine's range so that every value is equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value = engine_();
    while (value >= limit)
        value = engine_();
    return value % bound;
}

} // namespace vellumora::core::games
