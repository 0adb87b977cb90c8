#pragma once

#include "providers/theme_provider.h"
#include "ui/frame/routing/route_page.h"
#include "ui/frame/texts.h"
#include "ui/gamification/badges/badge_image_provider.h"
#include "ui/theme/theme.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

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
        BadgeImageProvider::install(engine_);
    }
    ~ViewScene()
    {
        Theme::setInstance(nullptr);
        Texts::setInstance(nullptr);
    }
    ViewScene(const ViewScene&) = delete;
    ViewScene& operator=(const ViewScene&) = delete;

    QQmlEngine* engine() { return &engine_; }

    // An 800 × 900 window showing the screen of QML type `screenType` over `page`, as the router
    // shows it; null with `error` set when the scene does not load. `base` names the scene file
    // (its folder is where relative URLs point).
    std::unique_ptr<QQuickWindow> showPage(const char* screenType, RoutePage* page,
                                           const QUrl& base, QString& error)
    {
        QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
        return showScene(QStringLiteral("width: 800; height: 900; property RoutePage shown\n"
                                        "%1 { anchors.fill: parent; page: shown }")
                             .arg(QLatin1String(screenType)),
                         QVariant::fromValue(page), base, error);
    }
    // The screen of QML type `screenType` over `controller` as the router shows it: its page,
    // which then owns the controller, and its window (gone first); no window, with `error` set,
    // when the scene does not load.
    struct ShownScreen
    {
        std::unique_ptr<RoutePage> page;
        std::unique_ptr<QQuickWindow> window;
    };
    ShownScreen showScreen(const char* screenType, QObject* controller, const QUrl& base,
                           QString& error)
    {
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(screenType);
        ShownScreen shown{std::make_unique<RoutePage>(contents), nullptr};
        shown.page->setController(controller);
        shown.window = showPage(screenType, shown.page.get(), base, error);
        return shown;
    }
    // A 400 × 700 window filled by an element of QML type `type` whose `controller` is
    // `controller` (a sheet's body, for example).
    std::unique_ptr<QQuickWindow> showElement(const char* type, QObject* controller,
                                              const QUrl& base, QString& error)
    {
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
        return showScene(QStringLiteral("width: 400; height: 700; property QtObject shown\n"
                                        "%1 { anchors.fill: parent; controller: shown }")
                             .arg(QLatin1String(type)),
                         QVariant::fromValue(controller), base, error);
    }

    // Whether the window still builds views over several frames (a window's first page,
    // asynchronous loaders): something is being built, or a stack of pages at or under `item`
    // holds pages but shows none yet.
    static bool stillBuilding(QQuickItem* item)
    {
        QQmlEngine* engine = item ? qmlEngine(item) : nullptr;
        QQmlIncubationController* pacer = engine ? engine->incubationController() : nullptr;
        return (pacer && pacer->incubatingObjectCount() > 0) || stackWithoutTop(item);
    }
    static bool stackWithoutTop(QQuickItem* item)
    {
        if (!item)
            return false;
        if (auto* pages = item->property("pages").value<QAbstractItemModel*>();
            pages && pages->rowCount() > 0 && !item->property("topItem").value<QQuickItem*>())
            return true;
        for (QQuickItem* child : item->childItems())
            if (stackWithoutTop(child))
                return true;
        return false;
    }

    // The shown item with this object name at or under `item`; hidden items and what they hold
    // are passed over (pages under the top one, closed sheets).
    static QQuickItem* findShown(QQuickItem* item, const char* name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == QLatin1String(name))
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findShown(child, name))
                return found;
        }
        return nullptr;
    }

    // Opens the swipe of a SwipeDelegate towards its start edge as far as it goes, as a
    // finished gesture does; the error text, empty when it worked.
    static QString swipeTowardsStart(QQuickItem* item)
    {
        if (!item)
            return QStringLiteral("nothing to swipe");
        QQmlExpression swipe(qmlContext(item), item, "swipe.open(SwipeDelegate.Right)");
        swipe.evaluate();
        return swipe.hasError() ? swipe.error().toString() : QString();
    }
    // How far a SwipeDelegate's swipe is open (0: closed).
    static double swipePosition(QQuickItem* item)
    {
        return QQmlExpression(qmlContext(item), item, "swipe.position").evaluate().toDouble();
    }
    // Every item of type T at or under `item`, found through the item tree: a repeater's
    // delegates have no object parent there, so findChildren misses them.
    template <typename T> static QList<T*> itemsOfType(QQuickItem* item)
    {
        QList<T*> out;
        if (auto* match = qobject_cast<T*>(item))
            out << match;
        for (QQuickItem* child : item->childItems())
            out << itemsOfType<T>(child);
        return out;
    }

    // An ApplicationWindow of `body` (its members, over the imports QtQuick, QtQuick.Controls and
    // Vellumora.Ui) given `properties`; null with `error` set when the scene does not load.
    // `base` names the scene file.
    std::unique_ptr<QQuickWindow> createWindow(const QString& body, const QUrl& base,
                                               const QVariantMap& properties, QString& error)
    {
        QQmlComponent component(&engine_);
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                         "import Vellumora.Ui\n"
                                         "ApplicationWindow {\n%1\n}\n")
                              .arg(body)
                              .toUtf8(),
                          base);
        if (component.isError()) { // creating from a broken component crashes
            error = component.errorString();
            return nullptr;
        }
        std::unique_ptr<QQuickWindow> window(
            qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
        if (!window)
            error = component.errorString();
        return window;
    }

private:
    std::unique_ptr<QQuickWindow> showScene(const QString& body, const QVariant& shown,
                                            const QUrl& base, QString& error)
    {
        return createWindow(QStringLiteral("visible: true\n") + body, base,
                            {{QStringLiteral("shown"), shown}}, error);
    }

    Theme theme_;
    Texts texts_;
    QQmlEngine engine_; // after the singletons: gone before they are uninstalled
};

} // namespace vellumora::testing
