import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The floating message of a SnackBarHost: success, error and info in the theme's container
// colours, a warning in white on orange, loading with a spinner; a persistent message has a close
// button. Announced to screen readers as it appears.
Rectangle {
    id: bar

    required property SnackBarHost host
    readonly property color fill: host.kind === "success" ? Theme.primaryContainer
                                : host.kind === "error" ? Theme.errorContainer
                                : host.kind === "warning" ? "#F57C00"
                                : Theme.secondaryContainer
    readonly property color ink: host.kind === "success" ? Theme.onPrimaryContainer
                               : host.kind === "error" ? Theme.onErrorContainer
                               : host.kind === "warning" ? "white"
                               : Theme.onSecondaryContainer

    objectName: "appSnackBar"
    visible: host.showing
    width: Math.min(parent ? parent.width - 32 : 400, 560)
    height: row.implicitHeight + 28
    radius: 12
    color: fill
    Accessible.role: Accessible.AlertMessage
    Accessible.name: host.message

    onVisibleChanged: if (visible) appear.restart()

    NumberAnimation on opacity {
        id: appear
        from: 0
        to: 1
        duration: 150
    }

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 12

        MaterialIcon {
            visible: bar.host.kind !== "loading"
            name: bar.host.icon
            size: 20
            color: bar.ink
        }
        BusyIndicator {
            visible: bar.host.kind === "loading"
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            padding: 0
        }
        PlainLabel {
            objectName: "appSnackBarText"
            Layout.fillWidth: true
            text: bar.host.message
            textFormat: Text.PlainText
            color: bar.ink
            font: Theme.text.bodyMedium.font
            wrapMode: Text.WordWrap
        }
        Button {
            objectName: "appSnackBarAction"
            visible: bar.host.actionLabel.length > 0
            flat: true
            text: bar.host.actionLabel
            font: Theme.text.labelLarge.font
            contentItem: PlainLabel {
                text: parent.text
                font: parent.font
                color: bar.ink
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: bar.host.runAction()
        }
        ToolButton {
            objectName: "appSnackBarClose"
            visible: bar.host.persistent
            PlainToolTip { text: Texts.tr("close", Texts.language) }
            Accessible.name: Texts.tr("close", Texts.language)
            contentItem: MaterialIcon { name: "close"; size: 18; color: bar.ink }
            onClicked: bar.host.hide()
        }
    }
}
