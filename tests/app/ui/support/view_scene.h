#pragma once

#include "providers/theme_provider.h"
#include "ui/frame/texts.h"
#include "ui/theme/theme.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vellumora::testing {

// What a view tested in a window of its own needs: the Theme and Texts singletons following the
// given settings, and an engine that finds the Vellumora.Ui module. Destroy the view's objects
// first; this then drops the engine and uninstalls the singletons.
class ViewScene
{
public:
    explicit ViewScene(ThemeProvider& settings) : theme_(settings), texts_(settings)
    {
        Theme::setInstance(&theme_);
        Texts::setInstance(&texts_);
        engine_.addImportPath(QStringLiteral("qrc:/"));
    }
    ~ViewScene()
    {
        Theme::setInstance(nullptr);
        Texts::setInstance(nullptr);
    }
    ViewScene(const ViewScene&) = delete;
    ViewScene& operator=(const ViewScene&) = delete;

    QQmlEngine* engine() { return &engine_; }

    // The shown item with this object name under the item (the page, or the overlay of sheets
    // and dialogs when given the window's root).
    static QQuickItem* findShown(QQuickItem* item, const QString& name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findShown(child, name))
                return found;
        }
        return nullptr;
    }

private:
    Theme theme_;
    Texts texts_;
    QQmlEngine engine_; // after the singletons: gone before they are uninstalled
};

} // namespace vellumora::testing
