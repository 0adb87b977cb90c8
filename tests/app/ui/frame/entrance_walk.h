#pragma once

// Walks to a page's entrance as a user does on the real root's scene: to the page it is on, then
// pressing (or typing into) the items on the way, each of which must be shown; then where the
// last press landed must be the entrance's route.

#include "app/support/wait_until.h"
#include "app/ui/support/view_scene.h"

#include "ui/frame/app_root.h"
#include "ui/frame/route_table.h"
#include "ui/frame/routing/app_router.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace vellumora::testing {

// Where a user meets an entrance and what they do there: the page it is on (an address), then the
// items they press in turn by object name ("field=text" types into a field, "name*" is the first
// item whose name starts so). The entrance must be
// shown, and pressing it must land on its route.
struct Walk
{
    const char* route;
    const char* from;
    std::vector<const char*> steps;
    // Where a route that sends on lands (none: the route itself).
    const char* lands = nullptr;
};

// Scrolls the page that holds `item` until it is in the window, as a user scrolls to it.
inline void bringIntoView(QQuickItem* item)
{
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->property("contentY").isValid() || !up->property("contentHeight").isValid())
            continue;
        auto* content = up->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room =
            std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
        up->setProperty("contentY", std::clamp<qreal>(top - up->height() / 3, 0, room));
    }
}

// The centre of `item` in the window, pressed as a user presses it.
inline void press(QQuickItem* item)
{
    bringIntoView(item);
    QCoreApplication::processEvents();
    QQuickWindow* window = item->window();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// The first shown item under `item` whose object name starts with `prefix`.
inline QQuickItem* findShownStartingWith(QQuickItem* item, const QString& prefix)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName().startsWith(prefix))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findShownStartingWith(child, prefix))
            return found;
    return nullptr;
}

// The names of the shown items under `item`, depth first (what a failed step saw).
inline QStringList shownNames(QQuickItem* item)
{
    QStringList names;
    if (!item || !item->isVisible())
        return names;
    if (!item->objectName().isEmpty())
        names << item->objectName();
    for (QQuickItem* child : item->childItems())
        names << shownNames(child);
    return names;
}

// Runs the event loop until `done` holds, for at most 10 s.
inline bool walkWaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        pauseFor(10);
    return done();
}

inline void walkEntrance(AppRoot& root, const Walk& walk)
{
    SCOPED_TRACE(std::string(walk.route) + " from " + walk.from);
    QQuickItem* scene = root.window()->contentItem();
    awaitTask(root.router().go(QString::fromLatin1(walk.from)));
    ASSERT_TRUE(walkWaitUntil([scene] { return !ViewScene::stillBuilding(scene); }));
    pauseFor(150);
    for (const char* step : walk.steps) {
        const QString text = QString::fromLatin1(step);
        const QByteArray name = text.section(QLatin1Char('='), 0, 0).toLatin1();
        QQuickItem* item = nullptr;
        // "name*": the first item whose name starts so (a record's row, named by its key).
        const auto find = [&]() -> QQuickItem* {
            if (name.endsWith('*'))
                return findShownStartingWith(scene, QString::fromLatin1(name.chopped(1)));
            return ViewScene::findShown(scene, name.constData());
        };
        walkWaitUntil([&] { return (item = find()) != nullptr; });
        ASSERT_NE(item, nullptr) << step << " is not shown; shown: "
                                 << shownNames(scene).join(' ').toStdString();
        EXPECT_GT(item->width() * item->height(), 0.0) << step << " takes no room";
        if (text.contains(QLatin1Char('='))) {
            item->setProperty("text", text.section(QLatin1Char('='), 1));
            pauseFor(50);
        } else {
            press(item);
            // What the press opens (a sheet, a group) moves in before the next step.
            pauseFor(300);
        }
    }
    const RouteTable& table = root.router().routes();
    const QLatin1String lands(walk.lands ? walk.lands : walk.route);
    const bool reached = walkWaitUntil([&] {
        const auto match = table.match(QUrl(root.router().location()), {});
        return match && match->route->pattern == lands;
    });
    EXPECT_TRUE(reached) << "landed on " << root.router().location().toStdString();
    // Back to a plain page, with no sheet or popover left open.
    QTest::keyClick(root.window(), Qt::Key_Escape);
    pauseFor(50);
}

} // namespace vellumora::testing
