/*
 * Builds the hub's card list by filtering a fixed table of games through the settings and the
 * screen check, and passes a chosen route to the navigation callback. The list is not stored: a
 * settings change emits `changed`, and the view reads it afresh.
 */
#include "ui/games/games_hub/games_hub_controller.h"

#include "providers/theme_provider.h"

#include <QVariantMap>

namespace vellumora {

const std::vector<GamesHubController::Card>& GamesHubController::allCards()
{
    // The order here is the order shown. The last entry of each row is a pointer to the settings
    // getter that switches the game on.
    static const std::vector<Card> cards = {
        {"MemoryGameScreen", "/memory-game", "auto_stories", "memory_game_title",
         "memory_game_dashboard_subtitle", &ThemeProvider::memoryGameEnabled},
        {"SlidingPuzzleScreen", "/sliding-puzzle", "grid_view", "sliding_puzzle_title",
         "sliding_puzzle_dashboard_subtitle", &ThemeProvider::slidingPuzzleEnabled},
        {"HangmanScreen", "/hangman", "text_fields", "hangman_title", "hangman_dashboard_subtitle",
         &ThemeProvider::hangmanEnabled},
    };
    return cards;
}

GamesHubController::GamesHubController(ThemeProvider& settings, ScreenBuilt screenBuilt, Go go,
                                       QObject* parent)
    : QObject(parent), settings_(settings), screenBuilt_(std::move(screenBuilt)), go_(std::move(go))
{
    // Forwards every settings change, even one that leaves the cards as they were.
    connect(&settings_, &ThemeProvider::changed, this, &GamesHubController::changed);
}

QVariantList GamesHubController::cards() const
{
    QVariantList out;
    for (const Card& card : allCards()) {
        // Calls the getter through its member pointer. An empty `screenBuilt_` counts every screen
        // as present. With only the memory game off, the list is the sliding puzzle, then hangman.
        if (!(settings_.*card.enabled)() ||
            (screenBuilt_ && !screenBuilt_(QString::fromLatin1(card.screen))))
            continue;
        out.append(
            QVariantMap{{QStringLiteral("route"), QString::fromLatin1(card.route)},
                        {QStringLiteral("icon"), QString::fromLatin1(card.icon)},
                        {QStringLiteral("titleKey"), QString::fromLatin1(card.titleKey)},
                        {QStringLiteral("subtitleKey"), QString::fromLatin1(card.subtitleKey)}});
    }
    return out;
}

void GamesHubController::open(const QString& route)
{
    // Without a callback the tap does nothing; the route is passed on unchecked.
    if (go_)
        go_(route);
}

} // namespace vellumora
