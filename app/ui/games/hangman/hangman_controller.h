#pragma once

#include "platform/timer_scheduler.h"
#include "ui/gamification/celebrations/celebration_service.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vellumora {

class HangmanKeyboardModel;
class HangmanProvider;

// The hangman screen ("/hangman") over the run's one hangman state: the setup view (drawing
// style, difficulty, start, leaderboard), the playing view (drawing, wrong guesses, hints, word,
// keyboard) and the result. It turns taps, typed keys and back requests into calls on the state
// and shows the achievements of a finished game, 500 ms apart, while the screen lives. The game
// and its clock go on when the screen goes.
class HangmanController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // "setup", "playing" or "complete".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The failure of the difficulty list or of the deal, as its text; "" for none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The core offers no difficulty: the library has too few books.
    Q_PROPERTY(bool notEnoughBooks READ notEnoughBooks NOTIFY changed)
    // {name, titleKey, descriptionKey, color, icon, selected} per difficulty, in the core's order.
    Q_PROPERTY(QVariantList difficulties READ difficulties NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    // "classic" or "books".
    Q_PROPERTY(QString visualMode READ visualMode NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(int errors READ errors NOTIFY changed)
    Q_PROPERTY(int maxErrors READ maxErrors NOTIFY changed)
    Q_PROPERTY(bool hintButtonShown READ hintButtonShown NOTIFY changed)
    Q_PROPERTY(bool canTakeHint READ canTakeHint NOTIFY changed)
    Q_PROPERTY(int hintsLeft READ hintsLeft NOTIFY changed)
    Q_PROPERTY(bool textHintShown READ textHintShown NOTIFY changed)
    Q_PROPERTY(bool coverHintShown READ coverHintShown NOTIFY changed)
    // The book's text hint (outside text).
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // The cover address as the library stores it; "" without one.
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    // The positions of the word: {display, revealed, letter}.
    Q_PROPERTY(QVariantList word READ word NOTIFY changed)
    Q_PROPERTY(vellumora::HangmanKeyboardModel* keyboard READ keyboard CONSTANT)
    // The result.
    Q_PROPERTY(bool won READ won NOTIFY changed)
    Q_PROPERTY(QString answer READ answer NOTIFY changed)
    Q_PROPERTY(bool hasRank READ hasRank NOTIFY changed)
    Q_PROPERTY(bool newBest READ newBest NOTIFY changed)
    Q_PROPERTY(QString rankText READ rankText NOTIFY changed)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY changed)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString errorsText READ errorsText NOTIFY changed)
    Q_PROPERTY(QString hintsText READ hintsText NOTIFY changed)
    Q_MOC_INCLUDE("ui/games/hangman/hangman_keyboard_model.h")

public:
    using Translate = std::function<QString(const QString&)>;

    static constexpr int kAchievementSpacingMs = 500;

    struct Deps
    {
        HangmanProvider& game;
        CelebrationService& celebrations;
        CelebrationService::Navigator navigator;
        TimerScheduler& timers;
        Translate translate;
        // Replaces the current location ("/games", "/scan", "/books/add").
        std::function<void(const QString&)> go;
        // Opens the leaderboard sheet over the page.
        std::function<void()> openLeaderboard;
    };

    explicit HangmanController(Deps deps, QObject* parent = nullptr);
    ~HangmanController() override;

    // The colour and icon of a difficulty's card: easy, medium and hard their own, any other
    // name a neutral one.
    struct DifficultyLook
    {
        const char* color;
        const char* icon;
    };
    static DifficultyLook lookOf(const QString& difficulty);

    QString phase() const;
    bool loading() const;
    QString error() const;
    bool notEnoughBooks() const;
    QVariantList difficulties() const;
    bool canStart() const;
    QString visualMode() const;
    QString elapsedText() const;
    int errors() const;
    int maxErrors() const;
    bool hintButtonShown() const;
    bool canTakeHint() const;
    int hintsLeft() const;
    bool textHintShown() const;
    bool coverHintShown() const;
    QString hint() const;
    QString coverUrl() const;
    QVariantList word() const;
    HangmanKeyboardModel* keyboard() const { return keyboard_; }
    bool won() const;
    QString answer() const;
    bool hasRank() const;
    bool newBest() const;
    QString rankText() const;
    bool hasScore() const;
    QString scoreText() const;
    QString timeText() const;
    QString errorsText() const;
    QString hintsText() const;

    // Once the view is shown: a finished game goes back to setup, and the difficulties load.
    Q_INVOKABLE void open();
    Q_INVOKABLE void selectDifficulty(const QString& name);
    Q_INVOKABLE void setVisualMode(const QString& mode);
    Q_INVOKABLE void start();
    // A key of the on-screen keyboard (its lower-case character).
    Q_INVOKABLE void guess(const QString& key);
    // A key typed on the physical keyboard: a key down producing one character that is, in
    // lower case, a–z or 0–9, during a game; repeats of a held key and anything else do nothing.
    // True when the key was taken.
    Q_INVOKABLE bool keyPressed(const QString& text, bool autoRepeat);
    Q_INVOKABLE void useHint();
    Q_INVOKABLE void playAgain();
    Q_INVOKABLE void backToMenu();
    // The back arrow: from setup to the games hub, from a game or a result back to setup.
    Q_INVOKABLE void back();
    // The platform's back request: true when the page may go (in setup); otherwise the arrow's
    // step runs and the page stays.
    Q_INVOKABLE bool requestBack();
    Q_INVOKABLE void showLeaderboard();
    Q_INVOKABLE void scanBook();
    Q_INVOKABLE void addBook();

signals:
    void changed();
    void elapsedChanged();

private:
    void onGameChanged();
    void popAchievement(const QString& id);
    void reloadDifficulties();

    Deps deps_;
    HangmanKeyboardModel* keyboard_;
    bool achievementsShown_ = false;
    std::vector<TimerScheduler::Id> pops_;
};

} // namespace vellumora
