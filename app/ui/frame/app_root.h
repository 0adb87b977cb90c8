#pragma once

#include "ui/frame/login/login_gate.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/routing/deep_links.h"
#include "ui/frame/routing/scene_trimmer.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace vellumora {

class AppLifecycle;
class Texts;
class LocaleBinding;
class Theme;

// The application root: the shared state, the router with its redirects and routes, the deep
// links, the lifecycle reactions and the tasks that wait for the first frame, and the QML scene
// that shows the router's pages.
class AppRoot : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kFirstLocation = "/books";

    struct Options
    {
        LoginGate::DeviceName deviceName = &PlatformInitializer::getDeviceName;
        // Where later links arrive (a second launch); none in tests that hand links directly.
        DeepLinkReceiver* receiver = nullptr;
        // The link the application was started with.
        std::optional<QUrl> initialLink;
        // None: the running application's state changes.
        AppLifecycle* lifecycle = nullptr;
        // Screens reached by name only, registered after the application's own (review tools
        // show elements whose host page is not there yet).
        std::function<void(ScreenRegistry&, AppState&)> extraScreens;
    };

    AppRoot(StartupResult startup, PreferenceStore& prefs, Options options,
            QObject* parent = nullptr);
    ~AppRoot() override;

    AppState& state() const { return *state_; }
    AppRouter& router() const { return *router_; }
    LoginGate& gate() const { return *gate_; }
    DeepLinkHandler& deepLinks() const { return *deepLinks_; }

    // Goes to the first location, then hands over the initial link.
    QCoro::Task<void> start();

    // Builds the scene ("Main.qml") with the router; the first frame starts the first-frame
    // tasks. The engine belongs to the root.
    QQmlApplicationEngine& loadScene();
    QQuickWindow* window() const;

    // After the first frame: the identity recovery offer, then the flash messages.
    void runFirstFrameTasks();
    // Shows the window (a minimised or hidden one again) above the others and gives it the focus.
    void bringToFront();
    // The application came back to the foreground: the local server is checked (and restarted
    // when needed) and a hub catalogue changed meanwhile is pushed.
    QCoro::Task<void> onResumed();

signals:
    void firstFrameDrawn();

private:
    void registerScreens(ScreenRegistry& screens);
    void maybeShowIdentityRecovery();

    Options options_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<LoginGate> gate_;
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<DeepLinkHandler> deepLinks_;
    std::unique_ptr<Texts> texts_;
    std::unique_ptr<Theme> theme_;
    std::unique_ptr<LocaleBinding> locale_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<SceneTrimmer> trimmer_;
    bool firstFrameSeen_ = false;
};

} // namespace vellumora
