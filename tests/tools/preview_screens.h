/*
 * Fills a screen registry with five named pages, each a QML file paired with a factory that builds
 * its controller. A factory runs only when its page is asked for, takes what it needs from the
 * shared application state, and feeds in sample data where the page needs some. Registration
 * itself therefore creates no controller and adds no sample account.
 */
#pragma once

// Pages of the elements whose host page is still to come, shown in the pictures through
// "+page:". Test tooling only.

#include "app/support/build_paths.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "sample_library.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/backup/restore_service.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"
#include "ui/gamification/progress/summary_card_controller.h"
#include "ui/network/network_screens.h"
#include "ui/settings/account/account_settings_controller.h"

namespace vellumora::screens {

// The pages of the elements whose host is still to come, named as "+page:" opens them.
inline void registerPreviewScreens(ScreenRegistry& screens, AppState& state)
{
    // Gives a file URL into the source tree, not a compiled-in resource, so the QML files must be
    // on disk at run time.
    const auto view = [](const char* file) {
        return QUrl::fromLocalFile(
            vellumora::testing::sourcePath(QStringLiteral("tests/tools/") + QLatin1String(file)));
    };
    // The factories copy this pointer, so the state has to live as long as one of them can still
    // be called.
    AppState* s = &state;
    screens.add(QStringLiteral("GamificationCardPreview"), view("GamificationCardPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    auto* card = new SummaryCardController(s->settings());
                    card->setStatus(vellumora::testing::sampleCardStatus());
                    return card;
                });
    screens.add(QStringLiteral("AvatarCustomizerPreview"), view("AvatarCustomizerPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    // preset() has to yield a config for these arguments, since its result is
                    // dereferenced at once.
                    return new AvatarCustomizerController(
                        s->settings(), *AvatarOptions::preset("man", "vellumora"), nullptr);
                });
    screens.add(QStringLiteral("NetworkLoadingPreview"), view("NetworkLoadingPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    // Never started: the tab as it is before its first load ends.
                    return makeMyNetworkController(*s, AppRouter::active());
                });
    screens.add(QStringLiteral("TwoFactorPreview"), view("TwoFactorPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    // Goes first so that the account is there for whatever the controller reads.
                    // It runs again at each opening, on the database in use.
                    addSampleLocalAccount(s->restoreService().liveDatabasePath());
                    // The core's own local API, as an installation in HTTP mode reaches it.
                    static ApiService http(
                        AuthService(),
                        QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()), false);
                    return new AccountSettingsController(AccountSettingsController::Services{
                        .directory = s->hubDirectory(),
                        .sheets = s->sheets(),
                        .snackBars = s->snackBars(),
                        .prompts = s->windowPrompts(),
                        .translate =
                            [s](const QString& key) {
                                // The locale is read at each call, so a language changed meanwhile
                                // applies to the next text.
                                return TranslationService::translate(s->settings().locale(), key);
                            },
                        .httpMode = true,
                        .api = &http,
                    });
                });
    // Shares its QML file with AvatarCustomizerPreview, so an edit there changes both pages; only
    // the starting config differs.
    screens.add(QStringLiteral("MascotAvatarPreview"), view("AvatarCustomizerPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    return new AvatarCustomizerController(
                        s->settings(),
                        AvatarConfig(AvatarConfig::Fields{.style = QStringLiteral("zorbel"),
                                                          .seed = QStringLiteral("vellumora")}),
                        nullptr);
                });
}

} // namespace vellumora::screens
