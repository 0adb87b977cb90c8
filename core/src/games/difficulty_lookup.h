#pragma once

#include "core/base/core_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::games {

// The difficulty called `name` in a game's list; a CoreError "Unknown <game> difficulty: <name>"
// for any other name, which the application shows as the reason a game could not start.
template <class Difficulty>
const Difficulty& difficultyNamed(const std::vector<Difficulty>& list, std::string_view name,
                                  std::string_view game)
{
    for (const auto& d : list)
        if (d.name == name)
            return d;
    throw CoreError("Unknown " + std::string(game) + " difficulty: " + std::string(name));
}

} // namespace vellumora::core::games
