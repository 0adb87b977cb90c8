#pragma once

#include "ui/network/invites/invite_link_controller.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace vellumora {

class AppState;
class ShareSheet;
class SnackBarHost;
class ThemeProvider;

// The controller of the invite sheet or of the contact code, on this library's state; not
// loaded yet.
InviteLinkController* makeInviteLinkController(AppState& state, InviteLinkController::Form form);

// Opens the invite sheet over the current page and returns at once; the sheet makes a new link
// each time it opens.
void showInviteShareSheet(AppState& state);

// Makes the invite link behind a progress message and hands a ready message to the share sheet;
// opens the invite sheet instead when no link can be made or sharing fails. Never throws.
QCoro::Task<void> shareInviteLinkDirect(AppState& state);

// What the direct share works with.
struct DirectShare
{
    InviteLinkController::Gather gather;
    InviteLinkController::MakeLink makeLink;
    const ThemeProvider& settings;
    SnackBarHost& snackBars;
    ShareSheet& shareSheet;
    std::function<void()> openSheet;
};
QCoro::Task<void> shareInviteLinkDirect(DirectShare share);

} // namespace vellumora
