import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Back 10 seconds, play or pause in a filled circle, forward 30 seconds.
RowLayout {
    id: controls

    required property AudioPlayerController controller

    spacing: 24

    RoundButton {
        id: rewind
        objectName: "audioRewind"
        flat: true
        implicitWidth: 48
        implicitHeight: 48
        onClicked: controls.controller.rewind()
        contentItem: MaterialIcon { name: "replay_10"; size: 28; color: Theme.onSurface }
        PlainToolTip {
            visible: rewind.hovered
            delay: 800
            text: Texts.tr("tooltip_rewind_10s", Texts.language)
        }
    }
    RoundButton {
        objectName: "audioPlayPause"
        implicitWidth: 60
        implicitHeight: 60
        onClicked: controls.controller.togglePlay()
        background: Rectangle {
            radius: 30
            color: Theme.primary
        }
        contentItem: MaterialIcon {
            name: controls.controller ? controls.controller.playIcon : "play_arrow"
            size: 32
            color: Theme.onPrimary
        }
    }
    RoundButton {
        id: forward
        objectName: "audioForward"
        flat: true
        implicitWidth: 48
        implicitHeight: 48
        onClicked: controls.controller.forward()
        contentItem: MaterialIcon { name: "forward_30"; size: 28; color: Theme.onSurface }
        PlainToolTip {
            visible: forward.hovered
            delay: 800
            text: Texts.tr("tooltip_forward_30s", Texts.language)
        }
    }
}
