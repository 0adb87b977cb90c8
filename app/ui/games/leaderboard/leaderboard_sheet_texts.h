#pragma once

#include <QString>
#include <QStringList>

namespace vellumora {

enum class GameKind { hangman, memory, puzzle };

// What the leaderboard sheet shows differently for each game: its texts, the difficulties that
// may get a chip, the line under a score, the date and the rank badge. The rest is one sheet.
struct LeaderboardSheetTexts
{
    QString titleKey;
    QString myScoresTabKey;
    QString networkTabKey;
    // The refresh button's tooltip and the text under the spinner.
    QString refreshingKey;
    QString emptyNetworkKey;
    QString emptyMineKey;
    // A difficulty's name is the translation of this prefix followed by the difficulty.
    QString difficultyPrefix;
    QStringList chipDifficulties;
    // After the clock text and " - ": the count, then this (" err.", " moves").
    QString countSuffix;
    bool showsWon = false;
    // True: the ISO date written "Mar 5, 2025"; false: its first 10 characters.
    bool formatsDate = true;
    // Before the rank in its badge, and the badge's type size.
    QString rankPrefix;
    int rankFontSize = 14;

    static LeaderboardSheetTexts of(GameKind game);
    // Every translation key the game's sheet uses, chip names included.
    static QStringList translationKeys(GameKind game);
};

} // namespace vellumora
