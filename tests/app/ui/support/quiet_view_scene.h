#pragma once

#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include <memory>

namespace vellumora::testing {

// A view scene over English (US) settings on `prefs` with a quiet link, already loaded, and the
// window it shows; the window goes first, then the scene, then its settings.
struct QuietViewScene
{
    explicit QuietViewScene(PreferenceStore& prefs)
        : settings(loadedQuietSettings(prefs)), scene(*settings)
    {
    }

    // The window of `body` (ViewScene::createWindow), kept until the next one or the scene's end.
    QQuickWindow* show(const QString& body, const QUrl& base, const QVariantMap& properties,
                       QString& error)
    {
        window = scene.createWindow(body, base, properties, error);
        return window.get();
    }

    std::unique_ptr<ThemeProvider> settings;
    ViewScene scene;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace vellumora::testing
