/*
 * Presents a memory game to its screen: the cards as a list model, the counters read straight from
 * the game, and the texts and colours of the result derived from its last score. Each change of
 * the game arrives in gameChanged(), which brings the model up to date, starts the cover downloads
 * of a new deal and picks a congratulation when the game completes. Nothing of the game's state is
 * altered here; a flip is passed on to the game.
 */
#include "ui/games/memory/memory_game_controller.h"

#include "providers/games/memory_game_provider.h"
#include "services/covers/cover_image_loader.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace vellumora {

int MemoryCardsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MemoryCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case CoverUrlRole:
        return row.coverUrl;
    case FaceUpRole:
        return row.faceUp;
    case MatchedRole:
        return row.matched;
    case TitleRole:
        return row.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> MemoryCardsModel::roleNames() const
{
    return {{CoverUrlRole, "coverUrl"},
            {FaceUpRole, "faceUp"},
            {MatchedRole, "matched"},
            {TitleRole, "title"}};
}

void MemoryCardsModel::update(const QList<MemoryCard>& cards)
{
    QList<Row> next;
    next.reserve(cards.size());
    // A matched card counts as face up even when its flipped flag is off, so found pairs stay
    // visible.
    for (const MemoryCard& card : cards)
        next.append({card.coverUrl, card.title, card.flipped || card.matched, card.matched});
    // Only a different number of cards resets the model, for example 12 to 16. A new deal of the
    // same size goes through the loop below and changes rows in place.
    if (next.size() != rows_.size()) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i] == next[i])
            continue;
        // Stored before the signal, because views read the row again as soon as they hear of it.
        rows_[i] = next[i];
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

MemoryGameController::MemoryGameController(MemoryGameProvider& game, Deps deps, QObject* parent)
    : GameScreenController(game, std::move(deps), parent), game_(game),
      cards_(new MemoryCardsModel(this))
{
    cards_->update(game_.cards());
}

// With 16 cards over 600, 600 / 110 gives 5 columns and the least is 4: 5 leaves a remainder of 1,
// 4 divides evenly, so the answer is 4. With 14 cards over 300 only 2 fit, the least of 4 applies,
// 14 does not divide by 4, and 4 is returned all the same.
int MemoryGameController::columnCount(int cardCount, double width)
{
    const int lowest = cardCount <= 12 ? 3 : cardCount <= 16 ? 4 : 5;
    // A width that is zero, negative or not finite counts as 0 columns, so the least decides. The
    // cap of 1000 keeps the cast within the range of int for huge widths.
    const int fit = std::isfinite(width) && width > 0
                        ? static_cast<int>(std::min(width / kCellMinWidth, 1000.0))
                        : 0;
    const int count = std::min(std::max(fit, lowest), 10);
    // The least is 3 or more, so the remainder is never taken by zero.
    for (int columns = count; columns >= lowest; --columns) {
        if (cardCount % columns == 0)
            return columns;
    }
    return count;
}

QString MemoryGameController::phase() const
{
    switch (game_.phase()) {
    case MemoryPhase::setup:
        break;
    // The check of two turned cards is reported as playing, so the screen does not leave the board
    // for it.
    case MemoryPhase::playing:
    case MemoryPhase::matchCheck:
        return QStringLiteral("playing");
    case MemoryPhase::complete:
        return QStringLiteral("complete");
    }
    return QStringLiteral("setup");
}

int MemoryGameController::cardCount() const
{
    return static_cast<int>(game_.cards().size());
}

int MemoryGameController::matchedPairs() const
{
    return game_.matchedPairs();
}

int MemoryGameController::totalPairs() const
{
    return game_.totalPairs();
}

int MemoryGameController::errors() const
{
    return game_.errors();
}

QString MemoryGameController::congratsKey() const
{
    const auto& score = game_.lastScore();
    // Tested before the difficulty: a master game without errors gets the perfect text, not the
    // master one.
    if (score && score->errors == 0)
        return QStringLiteral("memory_congrats_perfect");
    if (score && score->difficulty == QLatin1String("master"))
        return QStringLiteral("memory_congrats_master");
    if (score && score->difficulty == QLatin1String("expert"))
        return QStringLiteral("memory_congrats_expert");
    return QStringLiteral("memory_congrats_%1").arg(messageIndex_);
}

QString MemoryGameController::trophyColor() const
{
    const auto& score = game_.lastScore();
    if (!score)
        return QStringLiteral("#FFB300");
    if (score->errors == 0)
        return QStringLiteral("#FFD700");
    // No errors gives the first colour, 1 to 3 errors this one, and 4 or more the same colour as a
    // missing score.
    return score->errors <= 3 ? QStringLiteral("#E0A030") : QStringLiteral("#FFB300");
}

QString MemoryGameController::scoreText() const
{
    const auto& score = game_.lastScore();
    return score ? score->formattedScore() : QString();
}

QString MemoryGameController::timeText() const
{
    const auto& score = game_.lastScore();
    return score ? score->formattedTime() : QString();
}

int MemoryGameController::scoreErrors() const
{
    const auto& score = game_.lastScore();
    // 0 also stands for a missing score; congratsKey() and trophyColor() test the score itself to
    // tell the two apart.
    return score ? score->errors : 0;
}

QString MemoryGameController::difficultyKey() const
{
    const auto& score = game_.lastScore();
    // The prefix and "easy" give "memory_game_easy".
    return score ? difficultyPrefix() + score->difficulty : QString();
}

void MemoryGameController::flip(int position)
{
    game_.flipCard(position);
}

GameScreenController::DifficultyLook MemoryGameController::lookOf(const QString& difficulty) const
{
    static const struct
    {
        const char* name;
        DifficultyLook look;
    } looks[] = {
        {"easy", {"sentiment_satisfied", "#43A047", "#66BB6A", "3 pairs - 3x2"}},
        {"medium", {"sentiment_neutral", "#1E88E5", "#42A5F5", "6 pairs - 3x4"}},
        {"hard", {"sentiment_dissatisfied", "#EF6C00", "#FFA726", "8 pairs - 4x4"}},
        {"expert", {"psychology", "#E53935", "#EF5350", "10 pairs - 5x4"}},
        {"master", {"local_fire_department", "#7B1FA2", "#AB47BC", "15 pairs - 5x6"}},
    };
    for (const auto& entry : looks) {
        if (difficulty == QLatin1String(entry.name))
            return entry.look;
    }
    // A difficulty missing from the table still gets a card, with a neutral icon and no
    // description.
    return {"help_outline", "#9E9E9E", "#9E9E9E", ""};
}

void MemoryGameController::gameChanged()
{
    cards_->update(game_.cards());
    // A new deal: its covers download while the board is built, which then only decodes them.
    QStringList covers;
    for (const MemoryCard& card : game_.cards())
        covers.append(card.coverUrl);
    // Compared in card order with repeats included, so a flip leaves the list equal and starts
    // nothing, while the same covers dealt in another order count as a new deal.
    if (covers != coversFetched_) {
        coversFetched_ = covers;
        CoverImageLoader& loader = CoverImageLoader::instance();
        for (const QString& cover : std::as_const(covers)) {
            if (!cover.isEmpty())
                loader.prefetch(loader.resolve(cover), false);
        }
    }
    const bool complete = game_.phase() == MemoryPhase::complete;
    // Draws 0 to 9 only on entering the complete phase; later changes during the same result keep
    // the text. Leaving the phase clears the flag, so the next result draws again.
    if (complete && !resultDrawn_)
        messageIndex_ = static_cast<int>(QRandomGenerator::global()->bounded(10));
    resultDrawn_ = complete;
}

} // namespace vellumora
