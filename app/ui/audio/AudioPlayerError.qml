import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The player's way out: nothing to stream (the audiobook is listened to on its service's page),
// or a failed load with the error and a link to the page.
ColumnLayout {
    id: panel

    required property AudioPlayerController controller
    readonly property bool browserOnly: controller !== null && controller.errorKind === "browserOnly"

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: panel.browserOnly ? Theme.fade(Theme.primary, 0.12) : Theme.fade(Theme.error, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: panel.browserOnly ? "headphones" : "error_outline"
                color: panel.browserOnly ? Theme.primary : Theme.error
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "audioErrorTitle"
                Layout.fillWidth: true
                text: panel.browserOnly ? "Livre audio disponible"
                                        : (panel.controller ? panel.controller.errorText : "")
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: panel.browserOnly
                text: "Écouter sur " + (panel.controller ? panel.controller.sourceLabel : "")
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    ThemedButton {
        objectName: "audioListenButton"
        Layout.alignment: Qt.AlignRight
        visible: panel.browserOnly
        kind: "filled"
        iconName: "open_in_new"
        text: "Écouter"
        onClicked: panel.controller.openInBrowser()
    }
    ThemedButton {
        objectName: "audioOpenInBrowser"
        Layout.alignment: Qt.AlignRight
        visible: !panel.browserOnly
        kind: "text"
        iconName: "open_in_new"
        text: "Open in Browser"
        onClicked: panel.controller.openInBrowser()
    }
}
