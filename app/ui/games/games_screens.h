#pragma once

#include <QStringList>

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The games area's screens: the games hub and hangman.
void registerGamesScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router);

// The translation keys the games' screens take from their tables (difficulty names, cards,
// sheet texts), which no literal at a call names.
QStringList gamesTranslationKeys();

} // namespace vellumora
