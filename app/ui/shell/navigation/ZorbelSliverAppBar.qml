import QtQuick
import Vellumora.Ui

// The top bar inside a scrolling header: it slides away while `flickable` scrolls down and
// comes back on any scroll up (floating, snapping, not pinned).
ZorbelAppBar {
    id: bar

    property Flickable flickable
    property real shown: 1
    property real lastY: 0

    y: -(1 - shown) * height
    // Another list (a page or a tab shown) starts with the bar in view.
    onFlickableChanged: {
        shown = 1
        lastY = flickable ? flickable.contentY : 0
    }

    Connections {
        target: bar.flickable
        function onContentYChanged() {
            const delta = bar.flickable.contentY - bar.lastY
            bar.lastY = bar.flickable.contentY
            if (bar.flickable.contentY <= 0)
                bar.shown = 1
            else
                bar.shown = Math.max(0, Math.min(1, bar.shown - delta / bar.height))
        }
        function onMovementEnded() { bar.shown = bar.shown > 0.5 ? 1 : 0 }
    }
    Behavior on shown { enabled: !bar.flickable || !bar.flickable.moving; NumberAnimation { duration: 150 } }
}
