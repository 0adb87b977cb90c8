#pragma once

#include "platform/timer_scheduler.h"
#include "services/translation_service.h"
#include "ui/gamification/celebrations/celebration_service.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vellumora {

class GameStateBase;

// What the memory and puzzle screens share over their game state: loading, the error view and
// its retry, the difficulty cards and the play button, the clock, the rank of a result, the back
// arrow (setup → the games hub, elsewhere → setup), the leaderboard sheet and the achievements of
// a finished game, popped 500 ms apart while the screen lives. The game and its clock go on
// when the screen goes.
class GameScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // "setup", "playing" (memory's pair check included) or "complete".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The failure of the difficulty list or of the deal, as its text; "" for none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The core offers no difficulty: the library has too few covers.
    Q_PROPERTY(bool notEnoughBooks READ notEnoughBooks NOTIFY changed)
    // {name, titleKey, subtitle, color, lightColor, icon, selected} per difficulty, core's order.
    Q_PROPERTY(QVariantList difficulties READ difficulties NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY changed)
    Q_PROPERTY(bool hasRank READ hasRank NOTIFY changed)
    Q_PROPERTY(bool newBest READ newBest NOTIFY changed)
    Q_PROPERTY(int rank READ rank NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;
    // The form of a counted text for `count`, with "{count}" and the named values filled.
    using Plural =
        std::function<QString(const QString& key, qint64 count, const TranslationParams& params)>;

    static constexpr int kAchievementSpacingMs = 500;

    struct Deps
    {
        CelebrationService& celebrations;
        CelebrationService::Navigator navigator;
        TimerScheduler& timers;
        Translate translate;
        // Replaces the current location ("/games").
        std::function<void(const QString&)> go;
        // Opens the leaderboard sheet over the page.
        std::function<void()> openLeaderboard;
        Plural plural;
    };

    // A difficulty card's look: its icon and colours, and for its subtitle the counted text
    // (`countKey` for `count` pieces) and the board's columns × rows; no count, no subtitle.
    struct DifficultyLook
    {
        const char* icon;
        const char* color;
        const char* lightColor;
        const char* countKey = nullptr;
        int count = 0;
        int columns = 0;
        int rows = 0;
    };

    GameScreenController(GameStateBase& game, Deps deps, QObject* parent = nullptr);
    ~GameScreenController() override;

    virtual QString phase() const = 0;
    bool loading() const;
    QString error() const;
    bool notEnoughBooks() const;
    QVariantList difficulties() const;
    bool canStart() const;
    QString elapsedText() const;
    bool hasScore() const;
    bool hasRank() const;
    bool newBest() const;
    int rank() const;

    // Once the view is shown: a finished game goes back to setup, and the difficulties load.
    Q_INVOKABLE void open();
    Q_INVOKABLE void selectDifficulty(const QString& name);
    Q_INVOKABLE void start();
    Q_INVOKABLE void playAgain();
    // Back to setup with the difficulties reloaded (also the error view's retry after a deal).
    Q_INVOKABLE void changeDifficulty();
    Q_INVOKABLE void retry();
    // The back arrow: from setup to the games hub, from a game or a result back to setup.
    Q_INVOKABLE void back();
    // The platform's back request: true when the page may go (in setup).
    Q_INVOKABLE bool requestBack();
    Q_INVOKABLE void showLeaderboard();

signals:
    void changed();
    void elapsedChanged();

protected:
    virtual DifficultyLook lookOf(const QString& difficulty) const = 0;
    // The prefix of a difficulty's title key ("memory_game_").
    virtual QString difficultyPrefix() const = 0;
    // Called on each change of the game before the view hears of it.
    virtual void gameChanged() {}
    GameStateBase& gameState() const { return game_; }
    QString translate(const QString& key) const;
    QString subtitleOf(const DifficultyLook& look) const;

private:
    void onGameChanged();
    void popAchievement(const QString& id);

    GameStateBase& game_;
    Deps deps_;
    bool achievementsShown_ = false;
    std::vector<TimerScheduler::Id> pops_;
};

} // namespace vellumora
