#pragma once

#include "ui/games/games_hub/game_screen_controller.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace vellumora {

class MemoryGameProvider;
struct MemoryCard;

// The memory board's cards, one row per position. A flip changes the rows that changed in place,
// so each card keeps its element (and its turning animation) through a game.
class MemoryCardsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the memory screen")

public:
    enum Role { CoverUrlRole = Qt::UserRole + 1, FaceUpRole, MatchedRole, TitleRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(const QList<MemoryCard>& cards);

private:
    struct Row
    {
        QString coverUrl;
        QString title;
        bool faceUp = false;
        bool matched = false;
        bool operator==(const Row&) const = default;
    };
    QList<Row> rows_;
};

// The memory screen ("/memory-game"): setup with the difficulty cards, the board with its time,
// pairs and errors, and the result with its trophy, congratulation, rank chip and score card.
class MemoryGameController : public GameScreenController
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::MemoryCardsModel* cards READ cards CONSTANT)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    Q_PROPERTY(int matchedPairs READ matchedPairs NOTIFY changed)
    Q_PROPERTY(int totalPairs READ totalPairs NOTIFY changed)
    Q_PROPERTY(int errors READ errors NOTIFY changed)
    // The result.
    Q_PROPERTY(QString congratsKey READ congratsKey NOTIFY changed)
    Q_PROPERTY(QString trophyColor READ trophyColor NOTIFY changed)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(int scoreErrors READ scoreErrors NOTIFY changed)
    Q_PROPERTY(QString difficultyKey READ difficultyKey NOTIFY changed)

public:
    static constexpr double kCellMinWidth = 110;

    MemoryGameController(MemoryGameProvider& game, Deps deps, QObject* parent = nullptr);

    // The board's column count for `cardCount` cards over `width`: width ÷ 110, at least 3, 4 or
    // 5 (up to 12, 16, more cards) and at most 10, then the first count from there down to that
    // least that divides the cards evenly (else the count itself).
    Q_INVOKABLE static int columnCount(int cardCount, double width);

    QString phase() const override;
    MemoryCardsModel* cards() const { return cards_; }
    int cardCount() const;
    int matchedPairs() const;
    int totalPairs() const;
    int errors() const;
    QString congratsKey() const;
    QString trophyColor() const;
    QString scoreText() const;
    QString timeText() const;
    int scoreErrors() const;
    QString difficultyKey() const;

    Q_INVOKABLE void flip(int position);

protected:
    DifficultyLook lookOf(const QString& difficulty) const override;
    QString difficultyPrefix() const override { return QStringLiteral("memory_game_"); }
    void gameChanged() override;

private:
    MemoryGameProvider& game_;
    MemoryCardsModel* cards_;
    // Drawn once per result: the congratulation of a game without a special one.
    int messageIndex_ = 0;
    bool resultDrawn_ = false;
    // The covers of the deal whose downloads were started.
    QStringList coversFetched_;
};

} // namespace vellumora
