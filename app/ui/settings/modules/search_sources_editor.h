#pragma once

#include "protocol/records/system_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

namespace vellumora {

class ApiService;
class PreferenceStore;
class UrlLauncher;

// The outside catalogues the core may ask for book records (Inventaire, the national library,
// Open Library, Google Books) and the Google Books key, on the settings page.
//
// The switches show what the core reported; a source it never named shows its default (BnF only
// for a French interface). A change shows at once and sends every switch the page knows; one
// write is under way at a time and the newest switches wait behind it. A write the core did not
// take puts back what it holds and reports `error_update: …`.
//
// The key is handed to the core once and never comes back: the page only learns whether one is
// stored. With a key stored the field holds `keyMask`; saved with the bullets still in it, it sends
// nothing, emptied it removes the key, any other text (trimmed) replaces it.
class SearchSourcesEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    // {id, title, descKey, icon, tag, value} in page order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool googleBooksOn READ googleBooksOn NOTIFY changed)
    Q_PROPERTY(bool keyPresent READ keyPresent NOTIFY changed)
    Q_PROPERTY(bool keyWarningShown READ keyWarningShown NOTIFY changed)
    Q_PROPERTY(QString keyMask READ keyMask NOTIFY changed)
    Q_PROPERTY(bool advancedExpanded READ advancedExpanded NOTIFY changed)
    Q_PROPERTY(bool savingKey READ savingKey NOTIFY changed)

public:
    static constexpr const char* kAdvancedKey = "google_books_advanced";
    static constexpr const char* kKeyHelpUrl =
        "https://developers.google.com/books/docs/v1/using#APIKey";

    struct Services
    {
        ApiService& api;
        PreferenceStore& prefs;
        UrlLauncher& launcher;
        // A translated text for a failed write (the error's text follows).
        std::function<void(const QString& error)> error;
        // The key was saved.
        std::function<void()> keySaved;
        // Whether the interface is in French (the national library's default).
        std::function<bool()> frenchInterface;
    };
    explicit SearchSourcesEditor(Services services, QObject* parent = nullptr);

    QVariantList rows() const;
    bool sourceOn(const QString& id) const;
    bool googleBooksOn() const { return sourceOn(QStringLiteral("google_books")); }
    bool keyPresent() const { return keyPresent_; }
    bool keyWarningShown() const { return googleBooksOn() && !keyPresent_; }
    QString keyMask() const;
    bool advancedExpanded() const;
    bool savingKey() const { return savingKey_; }
    bool busy() const { return writing_ || savingKey_; }
    // The switches as the page would send them now.
    const std::map<QString, bool>& known() const { return known_; }

    // What the page load read: the local API's user status ("config" → "fallback_preferences",
    // "api_keys"), then in bridge mode the core's search settings.
    void applyUserStatus(const nlohmann::ordered_json& status);
    void applyCoreSettings(const protocol::CoreSearchSettings& settings);

    Q_INVOKABLE void setSource(const QString& id, bool on);
    Q_INVOKABLE void setAdvancedExpanded(bool expanded);
    Q_INVOKABLE void saveKey(const QString& text);
    Q_INVOKABLE void openKeyHelp();

signals:
    void changed();
    // The key field goes back to `keyMask` (after a save).
    void keyFieldReset();
    // The last write ended (tests wait for it).
    void settled();

private:
    QCoro::Task<void> writeNewest();
    QCoro::Task<void> sendKey(QString key);
    void takeReported(std::map<QString, bool> reported);

    Services s_;
    std::map<QString, bool> known_;
    std::map<QString, bool> stored_;
    bool keyPresent_ = false;
    bool writing_ = false;
    bool pending_ = false;
    bool savingKey_ = false;
};

} // namespace vellumora
