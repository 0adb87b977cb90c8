#pragma once

#include "models/network/hub_profile.h"
#include "ui/network/catalog/hub_book_sheet_controller.h"
#include "ui/network/catalog/hub_catalog_model.h"
#include "ui/network/location/location_label_controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class ApiService;
class BookRefreshNotifier;
class CityRepository;
class FfiService;
class HubDirectoryProvider;
class SnackBarHost;
class UrlLauncher;

// The page of one library of the hub directory: its profile, the contact it sealed for us, and
// its published catalogue (new books first), with a follow prompt while we do not follow it and
// a waiting notice while our request waits. A book opens its sheet. Loads once on opening and
// again on a retry or a pull; a failed reload keeps what is shown.
class LibraryCatalogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(QString nodeId READ nodeId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "loading", "error", "pending", "locked", "empty" or "list".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
    Q_PROPERTY(QString profileInitial READ profileInitial NOTIFY changed)
    Q_PROPERTY(qint64 bookCount READ bookCount NOTIFY changed)
    Q_PROPERTY(QString website READ website NOTIFY changed)
    Q_PROPERTY(bool hasContactSection READ hasContactSection NOTIFY changed)
    Q_PROPERTY(QString contactText READ contactText NOTIFY changed)
    Q_PROPERTY(QString followKey READ followKey NOTIFY changed)
    Q_PROPERTY(bool searchVisible READ searchVisible NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)
    Q_PROPERTY(vellumora::HubCatalogModel* books READ books CONSTANT)
    Q_PROPERTY(vellumora::LocationLabelController* location READ location CONSTANT)
    Q_PROPERTY(vellumora::HubBookSheetController* sheet READ sheet NOTIFY sheetChanged)

public:
    struct Deps
    {
        HubDirectoryProvider& directory;
        FfiService& ffi;
        // Which of the catalogue's ISBNs the own library holds (asked of the core in one call).
        ApiService& api;
        SnackBarHost& snackBars;
        CityRepository& cities;
        BookRefreshNotifier* notifier = nullptr;
        UrlLauncher* launcher = nullptr;
        std::function<bool()> canBorrowBooks;
        std::function<QString()> language;
        std::function<QString(const QString& key)> translate;
        std::function<QDateTime()> clock;
        std::function<void(const QString&)> log;
        std::function<void()> goBack;
    };

    LibraryCatalogController(Deps deps, QString nodeId, QObject* parent = nullptr);

    const QString& nodeId() const { return nodeId_; }
    QString title() const;
    QString state() const;
    QString errorText() const { return error_.value_or(QString()); }
    bool reloading() const { return loadRunning_ && !loading_; }
    bool hasProfile() const { return profile_.has_value(); }
    QString profileName() const;
    QString profileInitial() const;
    qint64 bookCount() const { return profile_ ? profile_->bookCount() : 0; }
    // The normalised address of the website when it passes the check; empty otherwise.
    QString website() const;
    bool hasContactSection() const;
    QString contactText() const { return contact_.value_or(QString()); }
    QString followKey() const;
    bool searchVisible() const { return searchVisible_; }
    const QString& searchQuery() const { return searchQuery_; }
    int matchCount() const { return books_->count(); }
    HubCatalogModel* books() const { return books_; }
    LocationLabelController* location() const { return location_; }
    HubBookSheetController* sheet() const { return sheet_; }
    bool ownsIsbn(const QString& isbn) const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh() { retry(); }
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setSearchQuery(const QString& query);
    Q_INVOKABLE void clearSearch() { setSearchQuery(QString()); }
    Q_INVOKABLE void follow();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openBook(int position);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void goBack()
    {
        if (deps_.goBack)
            deps_.goBack();
    }

    QCoro::Task<void> load();
    QCoro::Task<void> runFollow();
    // Completes when the contact unsealing started by the last load has ended.
    QCoro::Task<void> contactSettled();

signals:
    void changed();
    void sheetChanged();
    void loadFinished();
    void contactFinished();

private:
    QCoro::Task<void> unsealContact();
    QString text(const char* key) const;

    Deps deps_;
    QString nodeId_;
    QPointer<HubDirectoryProvider> directory_;
    HubCatalogModel* books_;
    LocationLabelController* location_;
    std::optional<HubProfile> profile_;
    bool loading_ = true;
    bool loadRunning_ = false;
    bool unsealing_ = false;
    std::optional<QString> error_;
    std::optional<QString> contact_;
    // ISBN keys (digits and X) of the catalogue's books that the own library holds.
    QSet<QString> ownedKeys_;
    std::shared_ptr<HubMetadataCache> metadata_ = std::make_shared<HubMetadataCache>();
    bool searchVisible_ = false;
    QString searchQuery_;
    QPointer<HubBookSheetController> sheet_;
};

} // namespace vellumora
