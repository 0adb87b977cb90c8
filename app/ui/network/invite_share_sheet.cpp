/*
 * Turns the app state into an invite link and offers it in one of two ways: through a sheet with
 * its own controller, or straight through the platform's share sheet. Both ways use the same two
 * steps, gathering the invite fields and then making a link from them. The direct way falls back
 * to the sheet when there is no invite or when something throws. The state is held by reference
 * across awaits, so it must outlive the running tasks.
 */
#include "ui/network/invite_share_sheet.h"

#include "platform/share_sheet.h"
#include "providers/network/invite_data.h"
#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "services/translation_service.h"
#include "ui/elements/sheet_host.h"
#include "ui/elements/snack_bar_host.h"
#include "ui/frame/app_state.h"
#include "ui/network/invite_link_controller.h"
#include "utils/detached.h"

#include <QDebug>

namespace vellumora {

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/Vellumora/Ui/ui/network/InviteShareSheet.qml"));

InviteLinkController::Gather gatherFor(AppState& state,
                                       invite_data::AddressWithoutLan withoutLan)
{
    // Settings are read when the function is called, so a later load picks up the current library
    // name.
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
    // The form also decides what stands in for a missing LAN address: the sheet asks for Empty,
    // the contact code for RelayMailbox.
    return new InviteLinkController(
        form,
        gatherFor(state, form == InviteLinkController::Form::Sheet
                             ? invite_data::AddressWithoutLan::Empty
                             : invite_data::AddressWithoutLan::RelayMailbox),
        makeLink(), state.settings(), state.snackBars(), ShareSheet::instance());
}

void showInviteShareSheet(AppState& state)
{
    auto* controller = makeInviteLinkController(state, InviteLinkController::Form::Sheet);
    // The sheet is shown before loading starts, so it can appear while the link is still being
    // made.
    state.sheets().show(kSheetView, controller);
    runDetached(controller->load());
}

QCoro::Task<void> shareInviteLinkDirect(AppState& state)
{
    SnackBarHost& snackBars = state.snackBars();
    const ThemeProvider& settings = state.settings();
    const QString name = settings.libraryName();
    snackBars.loading(TranslationService::translate(settings, "generating_invite_link"));
    try {
        const auto invite =
            co_await gatherFor(state, invite_data::AddressWithoutLan::Empty)();
        // No invite is not an exception here. The progress message is removed first, then the
        // sheet gathers again through its own controller.
        if (!invite) {
            snackBars.hide();
            showInviteShareSheet(state);
            co_return;
        }
        const QString link =
            co_await makeLink()(invite_payload::buildInvitePayload(*invite));
        snackBars.hide();
        const QString message = TranslationService::translate(
            settings, QStringLiteral("invite_share_message"),
            {{QStringLiteral("link"), link},
             {QStringLiteral("name"),
              name.isEmpty() ? QString::fromLatin1(invite_payload::kProductName) : name}});
        // Only the Copied outcome is confirmed, for 2000 ms. An exception from sharing lands in
        // the catch below and so leads to the sheet as well.
        if (ShareSheet::instance().share(
                message, TranslationService::translate(settings, "invite_share_title")) ==
            ShareSheet::Outcome::Copied)
            snackBars.success(TranslationService::translate(settings, "invite_link_copied"),
                              2000);
        co_return;
    } catch (const std::exception& e) {
        qDebug().noquote() << "shareInviteLinkDirect: error: " + QString::fromUtf8(e.what());
    }
    snackBars.hide();
    showInviteShareSheet(state);
}

} // namespace vellumora
