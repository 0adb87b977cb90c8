#pragma once

#include "protocol/records/hub_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class FfiService;
class HubDirectoryProvider;
class SnackBarHost;

// Look-up results of one catalogue screen by ISBN; a key without a map means nothing was found.
using HubMetadataCache = QHash<QString, std::optional<nlohmann::ordered_json>>;

// One book of another library's hub catalogue in its sheet: the entry with the metadata looked up
// online (once per screen, misses kept), adding it to the own library, and asking the library to
// lend it. Made by the catalogue screen, which closes it when it asks to be closed.
class HubBookSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the hub catalogue screen")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString author READ author NOTIFY changed)
    Q_PROPERTY(QString publisherLine READ publisherLine NOTIFY changed)
    Q_PROPERTY(QString isbn READ isbn CONSTANT)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString coverLabel READ coverLabel NOTIFY changed)
    Q_PROPERTY(double seed READ seed CONSTANT)
    Q_PROPERTY(bool loadingMetadata READ loadingMetadata NOTIFY changed)
    Q_PROPERTY(bool detailsUnavailable READ detailsUnavailable NOTIFY changed)
    Q_PROPERTY(bool alreadyOwned READ alreadyOwned NOTIFY changed)
    Q_PROPERTY(bool showBorrow READ showBorrow NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    Q_PROPERTY(bool requesting READ requesting NOTIFY changed)

public:
    struct Deps
    {
        // The look-up (none when nothing was found or the core failed) and the book's creation.
        FfiService& ffi;
        HubDirectoryProvider& directory;
        SnackBarHost& snackBars;
        std::shared_ptr<HubMetadataCache> cache;
        // The book is in the own library.
        std::function<bool(const QString& isbn)> owned;
        // After the book was added (also when the sheet is gone by then).
        std::function<void(const QString& isbn)> added;
        std::function<bool()> canBorrowBooks;
        std::function<QString(const QString& key)> translate;
        QString languageCode;
        QString lenderNodeId;
        bool allowBorrowing = false;
        double seed = 0;
    };

    HubBookSheetController(Deps deps, protocol::CoreCatalogEntry entry, QObject* parent = nullptr);

    QString title() const;
    QString author() const;
    QString publisherLine() const;
    QString isbn() const { return QString::fromStdString(entry_.isbn); }
    QString summary() const;
    QString coverUrl() const;
    QString coverLabel() const;
    double seed() const { return deps_.seed; }
    bool loadingMetadata() const { return loadingMetadata_; }
    bool detailsUnavailable() const { return !loadingMetadata_ && !metadata_; }
    bool alreadyOwned() const;
    bool showBorrow() const;
    bool adding() const { return adding_; }
    bool requesting() const { return requesting_; }

    Q_INVOKABLE void add();
    Q_INVOKABLE void requestBorrow();
    QCoro::Task<void> runAdd();
    QCoro::Task<void> runBorrow();
    // Completes once the look-up started at opening has ended (at once on a cache hit).
    QCoro::Task<void> metadataSettled();

signals:
    void changed();
    // The action succeeded: the screen closes the sheet.
    void closeRequested();
    void metadataLoaded();

private:
    QCoro::Task<void> loadMetadata();
    std::optional<QString> field(const char* key) const;
    QString text(const char* key) const;

    Deps deps_;
    protocol::CoreCatalogEntry entry_;
    std::optional<nlohmann::ordered_json> metadata_;
    bool loadingMetadata_ = true;
    bool adding_ = false;
    bool requesting_ = false;
};

} // namespace vellumora
