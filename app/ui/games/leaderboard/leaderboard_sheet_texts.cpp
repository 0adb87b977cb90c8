/*
 * Holds the wording of the leaderboard sheet for each game as one table: translation keys,
 * difficulties, count suffix and a few display settings. The sheet controller reads the values as
 * they are and builds difficulty keys by putting the prefix before a name. The list of translation
 * keys is derived from the same table, so the two cannot drift apart.
 */
#include "ui/games/leaderboard/leaderboard_sheet_texts.h"

namespace vellumora {

LeaderboardSheetTexts LeaderboardSheetTexts::of(GameKind game)
{
    // The order here is the order of the chips on the sheet.
    const QStringList threeLevels{QStringLiteral("easy"), QStringLiteral("medium"),
                                  QStringLiteral("hard")};
    // The values are matched to the fields by position alone, so a field added or moved has to be
    // followed in each of the three lists.
    switch (game) {
    case GameKind::hangman:
        // Hangman's tabs, refresh and empty network list are worded as the memory game's.
        return {QStringLiteral("hangman_leaderboard"),
                QStringLiteral("memory_my_scores_tab"),
                QStringLiteral("memory_network_tab"),
                QStringLiteral("memory_leaderboard_refreshing"),
                QStringLiteral("memory_leaderboard_empty_network"),
                QStringLiteral("hangman_no_scores"),
                QStringLiteral("hangman_difficulty_"),
                threeLevels,
                QStringLiteral(" err."),
                true,
                true,
                QString(),
                14};
    // Memory has two levels more than the others, added after the shared three. The count suffix
    // starts with a space because it is put straight after the number, as in "3 err.".
    case GameKind::memory:
        return {QStringLiteral("memory_leaderboard_title"),
                QStringLiteral("memory_my_scores_tab"),
                QStringLiteral("memory_network_tab"),
                QStringLiteral("memory_leaderboard_refreshing"),
                QStringLiteral("memory_leaderboard_empty_network"),
                QStringLiteral("memory_no_scores_yet"),
                QStringLiteral("memory_game_"),
                threeLevels + QStringList{QStringLiteral("expert"), QStringLiteral("master")},
                QStringLiteral(" err."),
                false,
                true,
                QString(),
                14};
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case GameKind::puzzle:
        break;
    }
    return {QStringLiteral("puzzle_leaderboard_title"),
            QStringLiteral("puzzle_my_scores_tab"),
            QStringLiteral("puzzle_network_tab"),
            QStringLiteral("puzzle_leaderboard_refreshing"),
            QStringLiteral("puzzle_leaderboard_empty_network"),
            QStringLiteral("sliding_puzzle_no_scores_yet"),
            QStringLiteral("sliding_puzzle_"),
            threeLevels,
            QStringLiteral(" moves"),
            false,
            false,
            QStringLiteral("#"),
            12};
}

QStringList LeaderboardSheetTexts::translationKeys(GameKind game)
{
    const LeaderboardSheetTexts texts = of(game);
    QStringList keys{texts.titleKey,      texts.myScoresTabKey,  texts.networkTabKey,
                     texts.refreshingKey, texts.emptyNetworkKey, texts.emptyMineKey};
    // The same joining as for the rows and chips: "hangman_difficulty_" and "easy" give
    // "hangman_difficulty_easy". Hangman and puzzle come to 9 keys, memory to 11.
    for (const QString& name : texts.chipDifficulties)
        keys << texts.difficultyPrefix + name;
    return keys;
}

} // namespace vellumora
