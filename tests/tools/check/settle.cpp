#include "settle.h"

#include <QQuickItem>

namespace vellumora::screens {

namespace {

// The Qt Quick types are private: they are told by their class names.
constexpr const char* kAnimation = "QQuickAbstractAnimation";
constexpr const char* kTransition = "QQuickTransition";
constexpr const char* kFlickable = "QQuickFlickable";
constexpr const char* kLoader = "QQuickLoader";
constexpr const char* kImage = "QQuickImageBase";
constexpr int kLoading = 2; // Loader.Loading and Image.Loading

QString describe(const QObject* object)
{
    QString name;
    for (const QObject* o = object; o && name.isEmpty(); o = o->parent())
        name = o->objectName();
    const QString type = QString::fromLatin1(object->metaObject()->className());
    return name.isEmpty() ? type : type + QLatin1Char(' ') + name;
}

// An animation that loops for ever, or one inside a group that does.
bool loopsForEver(const QObject* animation)
{
    for (const QObject* o = animation; o && o->inherits(kAnimation); o = o->parent())
        if (o->property("loops").toInt() < 0)
            return true;
    return false;
}

bool moving(const QObject* object)
{
    if (object->inherits(kAnimation))
        return object->property("running").toBool() && !object->property("paused").toBool() &&
               !loopsForEver(object);
    if (object->inherits(kTransition))
        return object->property("running").toBool();
    if (object->inherits(kFlickable))
        return object->property("moving").toBool();
    if (object->inherits(kLoader) || object->inherits(kImage))
        return object->property("status").toInt() == kLoading;
    return false;
}

void gatherObject(const QObject* object, QStringList& found);

// An item shown, with the objects it holds and the items drawn inside it.
void gatherItem(const QQuickItem* item, QStringList& found)
{
    if (!item->isVisible())
        return;
    gatherObject(item, found);
    for (const QQuickItem* child : item->childItems())
        gatherItem(child, found);
}

// An object and the objects it holds that are not items (animations, behaviors, transitions):
// items are reached through the items they are drawn in.
void gatherObject(const QObject* object, QStringList& found)
{
    if (moving(object))
        found << describe(object);
    for (const QObject* child : object->children())
        if (!qobject_cast<const QQuickItem*>(child))
            gatherObject(child, found);
}

} // namespace

QStringList stillMoving(QQuickItem* root)
{
    QStringList found;
    if (root)
        gatherItem(root, found);
    return found;
}

} // namespace vellumora::screens
