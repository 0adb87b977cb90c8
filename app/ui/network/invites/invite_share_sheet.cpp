/*
 * Connects the invite link controller and the direct share to the app state. Two small adapters
 * hide the state behind plain functions, one gathering the invite and one making the link, so the
 * code using them needs no AppState. The direct share runs gather, make link and share in that
 * order, and any path that does not finish ends by opening the sheet. The state is captured by
 * reference and must outlive the controllers and tasks made here.
 */
#include "ui/network/invites/invite_share_sheet.h"

#include "platform/share_sheet.h"
#include "providers/network/invite_data.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/invites/invite_link_controller.h"
#include "utils/async/detached.h"

#include <QDebug>

namespace vellumora {

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/Vellumora/Ui/ui/network/invites/InviteShareSheet.qml"));

InviteLinkController::Gather gatherFor(AppState& state, invite_data::AddressWithoutLan withoutLan)
{
    // The library name is read on each call and not when the function is made, so a new load uses
    // the current name.
    return [&state, withoutLan]() {
        return invite_data::gatherInvite(state.api(), state.settings().libraryName(), withoutLan);
    };
}

InviteLinkController::MakeLink makeLink()
{
    return [](invite_payload::Payload payload) {
        return invite_payload::createInviteLink(std::move(payload), ApiService::hubUrl());
    };
}

} // namespace

InviteLinkController* makeInviteLinkController(AppState& state, InviteLinkController::Form form)
{
    return new InviteLinkController(
        form,
        gatherFor(state, form == InviteLinkController::Form::Sheet
                             ? invite_data::AddressWithoutLan::Empty
                             : invite_data::AddressWithoutLan::RelayMailbox),
        makeLink(), state.settings(), state.snackBars(), ShareSheet::instance());
}

void showInviteShareSheet(AppState& state)
{
    // Loading starts after the controller has been handed to the sheet, so the sheet can open in
    // its loading state and be updated by changed.
    auto* controller = makeInviteLinkController(state, InviteLinkController::Form::Sheet);
    state.sheets().show(kSheetView, controller);
    runDetached(controller->load());
}

QCoro::Task<void> shareInviteLinkDirect(AppState& state)
{
    // A named local: g++ 12 destroys an aggregate built inside an awaited expression twice.
    DirectShare share{gatherFor(state, invite_data::AddressWithoutLan::Empty),
                      makeLink(),
                      state.settings(),
                      state.snackBars(),
                      ShareSheet::instance(),
                      [&state] { showInviteShareSheet(state); }};
    // The struct is moved into the other coroutine's parameter and so lives in its frame across
    // the awaits. Its reference members still point at services owned elsewhere.
    co_await shareInviteLinkDirect(std::move(share));
}

QCoro::Task<void> shareInviteLinkDirect(DirectShare share)
{
    // Looks up the locale on each call, so texts shown after an await follow a language changed
    // meanwhile.
    const auto text = [&share](const char* key) {
        return TranslationService::translate(share.settings.locale(), QString::fromLatin1(key));
    };
    share.snackBars.loading(text("generating_invite_link"));
    try {
        const auto invite = co_await share.gather();
        // Without an invite, control drops past the try block to the fallback at the end, the same
        // place a caught exception reaches.
        if (invite) {
            const QString link =
                co_await share.makeLink(invite_payload::buildInvitePayload(*invite));
            // The progress message goes before the share sheet opens, so the two are not shown
            // together.
            share.snackBars.hide();
            const QString message =
                InviteLinkController::inviteMessage(share.settings, invite->name, link);
            if (share.shareSheet.share(message, text("invite_share_title")) ==
                ShareSheet::Outcome::Copied)
                share.snackBars.success(text("invite_link_copied"), 2000);
            // Any outcome that share returns ends here, so the invite sheet opens only when share
            // throws and not after a normal return.
            co_return;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "shareInviteLinkDirect: error: " + QString::fromUtf8(e.what());
    }
    // No invite could be made, or it could not be shared: the sheet shows why, or tries again.
    share.snackBars.hide();
    share.openSheet();
}

} // namespace vellumora
