#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The keys a list or grid of items answers beside the arrows: Home and End go to the first and
// the last item, Page Up and Page Down a screenful (`perPage` items) back and on.
class GridKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The item `key` leads to from `current` (-1: none yet) among `count`; -1 for another key or
    // an empty list.
    Q_INVOKABLE static int target(int key, int current, int count, int perPage);
};

} // namespace vellumora
