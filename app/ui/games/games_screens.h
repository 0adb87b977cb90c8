#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class MemoryGameProvider;
class SlidingPuzzleProvider;
class ScreenRegistry;

// The games area's screens: the games hub, hangman, memory and the sliding puzzle.
void registerGamesScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router);

// The drawer's entry of the game shown on `route` tapped again: a game in play or a result goes
// back to setup (memory then reloads its difficulties); in setup nothing happens.
void resetGameFromDrawer(AppState& state, const QString& route);
void resetGameFromDrawer(const QString& route, MemoryGameProvider& memory,
                         SlidingPuzzleProvider& puzzle);

// The translation keys the games' screens take from their tables (difficulty names, cards,
// sheet texts), which no literal at a call names.
QStringList gamesTranslationKeys();

} // namespace vellumora
