import QtQuick
import QtQuick.Templates as T
import Vellumora.Ui

// The scroll bar of a row that scrolls sideways (chips, counters, a strip of covers): shown
// whenever the row is wider than it shows, not only while the pointer is on it, so that a row
// cut at the window's edge reads as one that goes on; 8 px high, it fits the room under a row of
// chips, and a mouse can take it.
T.ScrollBar {
    id: bar

    orientation: Qt.Horizontal
    policy: size < 1.0 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: policy === T.ScrollBar.AlwaysOn
    interactive: true
    hoverEnabled: true
    padding: 1
    minimumSize: width > 0 ? Math.min(1, 32 / width) : 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Rectangle {
        implicitWidth: 32
        implicitHeight: 6
        radius: 3
        color: bar.pressed || bar.hovered ? Theme.onSurface : Theme.onSurfaceVariant
    }
    background: Rectangle {
        implicitHeight: 8
        radius: 4
        color: Theme.fade(Theme.onSurface, 0.08)
    }
}
