#pragma once

#include "ui/devices/sync_review/pending_op_list_model.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class DeviceSyncProvider;
class SnackBarHost;
class ViewPrompts;

// The review of the operations linked devices sent: one card per waiting operation, naming the
// row of this device it would change and what changes, with approve and reject (for a conflict,
// the two versions to choose from; a held operation says why and cannot be approved), both for
// all of them at once, and the reset of the sync log. The list and every decision belong to
// DeviceSyncProvider; this page only shows and asks, and says what an approval left waiting.
class SyncReviewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(QStringList levelNotices READ levelNotices NOTIFY changed)
    Q_PROPERTY(vellumora::PendingOpListModel* operations READ operations CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/view_prompts.h")

public:
    using Translate = std::function<QString(const QString&)>;

    SyncReviewController(DeviceSyncProvider& provider, SnackBarHost& snackBars, Translate translate,
                         QObject* parent = nullptr);

    // The counted form of a key ("Reset 3 operations") in the interface language.
    void setCounted(std::function<QString(const QString& key, qint64 count)> counted)
    {
        counted_ = std::move(counted);
        rebuild();
    }
    // The interface language, for the numbers the banner and the snack bars show (none: English).
    void setLocale(std::function<AppLocale()> locale) { locale_ = std::move(locale); }

    // The page is shown: loads the list once, however often the view asks.
    Q_INVOKABLE void open();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void approve(int opId);
    Q_INVOKABLE void reject(int opId);
    Q_INVOKABLE void approveAll();
    Q_INVOKABLE void rejectAll();
    // Asks first; resets the device-sync log only on yes.
    Q_INVOKABLE void resetAll();

    QCoro::Task<void> decideOne(int opId, bool approve);
    QCoro::Task<void> decideAll(bool approve);
    QCoro::Task<void> askReset();

    bool isLoading() const;
    bool isEmpty() const;
    QString bannerText() const;
    // For each linked device brought level after a restore, rollback or reset on either side
    // while operations of it wait here: what happened, naming the device.
    QStringList levelNotices() const;
    PendingOpListModel* operations() { return &operations_; }
    ViewPrompts* prompts() const { return prompts_; }

signals:
    void changed();

private:
    QString text(const char* key) const;
    PendingOpWords words() const;
    // `text` with its "%d" filled as the interface language writes numbers.
    QString withCount(const QString& text, qint64 count) const;
    void rebuild();
    // Green for approved, the default colour for rejected, the count in the text.
    void showDecided(bool approve, int count);
    // A failed bulk decision or reset: red, with the provider's reason.
    void showFailure();

    QPointer<DeviceSyncProvider> provider_;
    SnackBarHost& snackBars_;
    Translate translate_;
    std::function<QString(const QString& key, qint64 count)> counted_;
    std::function<AppLocale()> locale_;
    ViewPrompts* prompts_;
    PendingOpListModel operations_;
    bool opened_ = false;
};

} // namespace vellumora
