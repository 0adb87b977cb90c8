#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace vellumora::core::games {

// The random source of the games. A fixed seed gives the same deals again (tests); the default
// seed comes from the system. Draws are our own arithmetic over the engine's raw output, so a seed
// gives the same sequence with every standard library.
class GameRandom
{
public:
    GameRandom();
    explicit GameRandom(std::uint64_t seed) : engine_(seed) {}

    // A number in [0, bound), bound > 0, without modulo bias.
    std::uint64_t below(std::uint64_t bound);

    // Fisher–Yates: every order equally likely.
    template <class T> void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<std::size_t>(below(i))]);
    }

private:
    std::mt19937_64 engine_;
};

} // namespace vellumora::core::games
