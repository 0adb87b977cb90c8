#pragma once

#include "models/books/audio_resource.h"
#include "platform/audio/audio_player.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vellumora {

class AudioPlayerController;
class AudioProvider;
class SnackBarHost;
class UrlLauncher;

// The audiobook block of a book's page. Once per block it searches the reader's languages for an
// audiobook (through the shared audiobook state), shows that the search runs, then nothing, a
// card that sends the user to the audiobook's page when the connection does not allow streaming,
// or the player of the chosen version with a chip per version when several were found.
class AudioSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book's page")
    // "hidden", "searching", "wifiRequired" or "player".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    // The version chips: {label, selected}; shown when there are several.
    Q_PROPERTY(QVariantList versions READ versions NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    // The chosen version's source label (the Wi-Fi card shows it).
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY changed)
    Q_PROPERTY(vellumora::AudioPlayerController* player READ player NOTIFY changed)
    Q_MOC_INCLUDE("ui/audio/audio_player_controller.h")

public:
    using Translate = std::function<QString(const QString&)>;

    struct Deps
    {
        AudioProvider& audio;
        UrlLauncher& launcher;
        SnackBarHost& snackBars;
        AudioPlayerFactory makePlayer;
        Translate translate;
        // The user's reading languages and the interface's language code, read when the page
        // is made.
        QStringList userLanguages;
        QString interfaceLanguage;
    };

    explicit AudioSectionController(Deps deps, QObject* parent = nullptr);
    ~AudioSectionController() override;

    // The book shown; the block stays empty until it is known. Later calls update the texts the
    // next search uses.
    void setBook(std::int64_t bookId, QString title, std::optional<QString> author,
                 std::optional<QString> language);

    // Lower case, trimmed, cut at the first "-" or "_", common names and three-letter codes
    // turned into two-letter codes ("fre" → "fr").
    static QString normalizeLanguageCode(const QString& language);
    // The book's language, then the reader's, without duplicates; the interface's when both are
    // missing.
    QStringList searchLanguages() const;

    QString state() const { return state_; }
    QVariantList versions() const;
    int selectedIndex() const { return selectedIndex_; }
    QString sourceLabel() const;
    AudioPlayerController* player() const { return player_; }
    // The version shown: the stored one at the chosen index (kept in range); none when nothing
    // is stored.
    AudioResourcePtr chosenResource() const;

    Q_INVOKABLE void selectVersion(int index);
    // Opens the chosen version outside the application.
    Q_INVOKABLE void openInBrowser();
    // A long press on the player: offers to search again.
    Q_INVOKABLE void offerRefresh();
    // Searches again, forgetting what was found.
    Q_INVOKABLE void refresh();
    // Forgets what was found for the book (its details changed); a later visit searches again.
    void clearResults();

signals:
    void changed();

private:
    // What a rebuild decides: the first search, what the block shows and its player.
    void rebuild();
    void triggerSearchIfNeeded();
    void search(bool forceRefresh);
    void openResource(const AudioResourcePtr& resource);
    void releasePlayer();

    Deps deps_;
    std::optional<std::int64_t> bookId_;
    QString title_;
    std::optional<QString> author_;
    std::optional<QString> language_;
    bool searchTriggered_ = false;
    int selectedIndex_ = 0;
    QString state_ = QStringLiteral("hidden");
    AudioPlayerController* player_ = nullptr;
};

} // namespace vellumora
