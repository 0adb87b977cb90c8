#pragma once

#include "providers/network/invite_payload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vellumora {

class ShareSheet;
class SnackBarHost;
class ThemeProvider;

// This library's invite as a QR code and a link, to copy or to share: the invite sheet, and the
// code shown to a library beside this one. It loads once, when it is made; without a LAN address
// or complete relay credentials it shows why no invite can be made.
class InviteLinkController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showInviteShareSheet")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString libraryName READ libraryName NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString shownLink READ shownLink NOTIFY changed)

public:
    static constexpr int kShownLinkLength = 40;

    // The sheet shares a message around the link and says when sharing failed; the contact code
    // shares the bare link and only logs a failure.
    enum class Form { Sheet, ContactCode };

    using Gather = std::function<QCoro::Task<std::optional<invite_payload::InviteFields>>()>;
    using MakeLink = std::function<QCoro::Task<QString>(invite_payload::Payload)>;

    InviteLinkController(Form form, Gather gather, MakeLink makeLink, const ThemeProvider& settings,
                         SnackBarHost& snackBars, ShareSheet& shareSheet,
                         QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QString libraryName() const { return libraryName_.value_or(QString()); }
    QString link() const { return link_.value_or(QString()); }
    // The link on one line: a link over 40 characters shows its first 37 and "...".
    QString shownLink() const;
    // What is handed to the share sheet.
    QString shareText() const;
    // The message around an invite link: "invite_share_message" with the library's name (the
    // product's name when there is none) and the link.
    static QString inviteMessage(const ThemeProvider& settings, const std::optional<QString>& name,
                                 const QString& link);

    QCoro::Task<void> load();

    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void shareLink();

signals:
    void changed();

private:
    QString text(const char* key) const;

    Form form_;
    Gather gather_;
    MakeLink makeLink_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    ShareSheet& shareSheet_;
    std::optional<QString> libraryName_;
    std::optional<QString> link_;
    bool loading_ = true;
};

} // namespace vellumora
