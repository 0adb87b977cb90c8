#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class FfiService;
class HubDirectoryProvider;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The directory section of the settings page's network group: the directory switch, the public
// listing (unlisting asks first), who may follow and borrow, and the contact text and website
// other libraries see. The switches show the stored registration, so a refused change shows the
// old value again; they are disabled while a registration runs.
class DirectorySettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool hubEnabled READ hubEnabled NOTIFY changed)
    Q_PROPERTY(bool listed READ listed NOTIFY changed)
    Q_PROPERTY(bool registering READ registering NOTIFY changed)
    Q_PROPERTY(bool requiresApproval READ requiresApproval NOTIFY changed)
    Q_PROPERTY(bool allowBorrowing READ allowBorrowing NOTIFY changed)
    // The texts of the contact and website fields, filled from the directory while still empty.
    Q_PROPERTY(QString contactText READ contactText NOTIFY fieldsChanged)
    Q_PROPERTY(QString websiteText READ websiteText NOTIFY fieldsChanged)
    // The website typed is not an address other libraries could open: it is not sent.
    Q_PROPERTY(bool websiteRejected READ websiteRejected NOTIFY fieldsChanged)

public:
    struct Services
    {
        ThemeProvider& settings;
        HubDirectoryProvider& directory;
        FfiService& ffi;
        SnackBarHost& snackBars;
        // The page's dialogs (the unlisting confirmation).
        ViewPrompts& prompts;
        // The library's UUID, made when missing; none: the credential store's.
        std::function<QCoro::Task<QString>()> libraryUuid;
    };
    explicit DirectorySettingsController(Services services, QObject* parent = nullptr);

    bool hubEnabled() const;
    bool listed() const;
    bool registering() const;
    bool requiresApproval() const;
    bool allowBorrowing() const;
    const QString& contactText() const { return contact_; }
    const QString& websiteText() const { return website_; }
    bool websiteRejected() const;

    // The loads after the page's first frame: the stored switches and texts, then the
    // registration and the keys it publishes.
    Q_INVOKABLE void start();
    QCoro::Task<void> load();

    Q_INVOKABLE void setHubEnabled(bool on);
    Q_INVOKABLE void setListed(bool listed);
    QCoro::Task<void> toggleListing(bool listed);
    Q_INVOKABLE void setRequiresApproval(bool on);
    Q_INVOKABLE void setAllowBorrowing(bool on);
    QCoro::Task<void> updateConfig(std::optional<bool> allowBorrowing,
                                   std::optional<bool> requiresApproval);
    Q_INVOKABLE void editContact(const QString& text);
    Q_INVOKABLE void editWebsite(const QString& text);

signals:
    void changed();
    void fieldsChanged();

private:
    struct Gathered
    {
        QString displayName;
        std::int64_t bookCount = 0;
        std::optional<QString> publicKey;
        std::optional<QString> website;
    };
    QCoro::Task<Gathered> gather();
    void reportRegistrationFailure();
    void setBusy(bool busy);

    Services s_;
    QString contact_;
    QString website_;
    bool busy_ = false;
};

} // namespace vellumora
