pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// Shows the celebration overlays of one layer over what lies beneath, the newest on top. The
// layer itself takes no taps; each overlay decides what of it does. When the layer goes, the
// host drops its overlays.
Item {
    id: layer

    required property OverlayHost host

    Component.onCompleted: {
        host.setViewSize(width, height)
        host.mount()
    }
    Component.onDestruction: host.unmount()
    onWidthChanged: host.setViewSize(width, height)
    onHeightChanged: host.setViewSize(width, height)

    Repeater {
        model: layer.host

        delegate: Loader {
            required property CelebrationOverlay overlay
            required property url view

            width: layer.width
            height: layer.height
            Component.onCompleted: setSource(view, { overlay: overlay })
        }
    }
}
