import QtQuick

// Sees a tap on its item without taking it, so what lies beneath receives the same tap. A
// TapHandler accepts the press and keeps it from the items beneath; a point handler only watches.
PointHandler {
    id: watcher

    signal tapped()

    property point pressedAt
    property bool moved: false

    onActiveChanged: {
        if (active) {
            pressedAt = point.scenePressPosition
            moved = false
        } else if (!moved) {
            tapped()
        }
    }
    onPointChanged: {
        if (active && Math.hypot(point.scenePosition.x - pressedAt.x,
                                 point.scenePosition.y - pressedAt.y) > Qt.styleHints.startDragDistance)
            moved = true
    }
}
