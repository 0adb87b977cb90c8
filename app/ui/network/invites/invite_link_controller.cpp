/*
 * Holds the state of one invite link for display, copying and sharing. Loading runs the two
 * injected functions in turn, gathering the fields and then making the link, and publishes the
 * outcome with a single changed signal. Until a link exists, copying and sharing do nothing. The
 * form chosen at construction decides the shared text and how failures are reported.
 */
#include "ui/network/invites/invite_link_controller.h"

#include "platform/share_sheet.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace vellumora {

namespace {

constexpr int kCopiedMs = 2000;

} // namespace

InviteLinkController::InviteLinkController(Form form, Gather gather, MakeLink makeLink,
                                           const ThemeProvider& settings, SnackBarHost& snackBars,
                                           ShareSheet& shareSheet, QObject* parent)
    : QObject(parent), form_(form), gather_(std::move(gather)), makeLink_(std::move(makeLink)),
      settings_(settings), snackBars_(snackBars), shareSheet_(shareSheet)
{
}

QString InviteLinkController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString InviteLinkController::shownLink() const
{
    const QString whole = link();
    if (whole.size() <= kShownLinkLength)
        return whole;
    // Three places are given up for the dots, so the result is exactly the limit. Only the display
    // is cut; copying and sharing use the whole link.
    return whole.left(kShownLinkLength - 3) + QStringLiteral("...");
}

QString InviteLinkController::inviteMessage(const ThemeProvider& settings,
                                            const std::optional<QString>& name, const QString& link)
{
    // An empty name counts as no name here, so the message never has a gap where the name belongs.
    const QString shownName =
        name && !name->isEmpty() ? *name : QString::fromLatin1(invite_payload::kProductName);
    // The link goes in first, so that a name holding "{link}" stays as it is.
    return TranslationService::translate(
        settings.locale(), QStringLiteral("invite_share_message"),
        {{QStringLiteral("link"), link}, {QStringLiteral("name"), shownName}});
}

QString InviteLinkController::shareText() const
{
    if (form_ == Form::ContactCode)
        return link();
    return inviteMessage(settings_, libraryName_, link());
}

QCoro::Task<void> InviteLinkController::load()
{
    QPointer self(this);
    // Copied before the first await, because the controller may be gone when gathering ends and
    // this function is called without looking at it again. The form is read early for the same
    // reason.
    const MakeLink makeLink = makeLink_;
    const bool sheet = form_ == Form::Sheet;
    std::optional<QString> name;
    std::optional<QString> link;
    try {
        const auto invite = co_await gather_();
        if (invite) {
            // Set before the link is made, so a failure in that step still leaves the library name
            // to show.
            name = invite->name;
            link = co_await makeLink(invite_payload::buildInvitePayload(*invite));
        } else if (!sheet) {
            qDebug().noquote() << "⚠️ QR: No valid LAN IP and no relay configured";
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << (sheet ? "InviteShareSheet: error loading data: "
                                     : "📱 [QR] ERROR in _initQRData: ") +
                                  QString::fromUtf8(e.what());
        link.reset();
    }
    // One test is enough: everything above works on locals, and members are written only from here
    // on.
    if (!self)
        co_return;
    libraryName_ = name;
    link_ = link;
    // Reached after success, a missing invite and an exception alike, so loading ends in each
    // case. An empty link then tells that none could be made.
    loading_ = false;
    emit changed();
}

void InviteLinkController::copyLink()
{
    if (!link_)
        return;
    QGuiApplication::clipboard()->setText(*link_);
    snackBars_.success(text("invite_link_copied"), kCopiedMs);
}

void InviteLinkController::shareLink()
{
    if (!link_)
        return;
    // Sharing may throw, and shareLink is called from QML, so the exception is dealt with here and
    // not passed on.
    try {
        // Copied means the text went to the clipboard, so it gets the same confirmation as
        // copyLink. Other outcomes show nothing.
        if (shareSheet_.share(shareText(), text("invite_share_title")) ==
            ShareSheet::Outcome::Copied)
            snackBars_.success(text("invite_link_copied"), kCopiedMs);
    } catch (const std::exception& e) {
        if (form_ == Form::ContactCode) {
            qDebug().noquote() << "NetworkScreen: share invite failed: " +
                                      QString::fromUtf8(e.what());
            return;
        }
        qDebug().noquote() << "InviteShareSheet: share failed: " + QString::fromUtf8(e.what());
        snackBars_.error(text("share_failed"));
    }
}

} // namespace vellumora
