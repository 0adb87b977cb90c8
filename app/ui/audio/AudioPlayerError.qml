import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The player's way out: nothing to stream (the audiobook is listened to on its service's page),
// or a failed load with the error and a link to the page. The button stands beside the text where
// the card is wide enough, below it otherwise.
GridLayout {
    id: panel

    required property AudioPlayerController controller
    readonly property bool browserOnly: controller !== null && controller.errorKind === "browserOnly"
    readonly property bool wide: width >= 480

    columns: wide ? 3 : 2
    columnSpacing: 14
    rowSpacing: 8

    Rectangle {
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        Layout.alignment: Qt.AlignTop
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
        Layout.minimumHeight: 44
        spacing: 2
        Item { Layout.fillHeight: true }
        PlainLabel {
            objectName: "audioErrorTitle"
            Layout.fillWidth: true
            text: panel.browserOnly ? Texts.tr("audio_available", Texts.language)
                                    : (panel.controller ? panel.controller.errorText : "")
            font: panel.browserOnly ? Theme.text.titleSmall.font : Theme.text.bodyMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: panel.browserOnly
            text: Texts.tr("audio_listen_on", Texts.language) + " "
                  + (panel.controller ? panel.controller.sourceLabel : "")
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Item { Layout.fillHeight: true }
    }
    ThemedButton {
        objectName: panel.browserOnly ? "audioListenButton" : "audioOpenInBrowser"
        Layout.columnSpan: panel.wide ? 1 : 2
        Layout.alignment: panel.wide ? (Qt.AlignRight | Qt.AlignVCenter) : Qt.AlignRight
        kind: panel.browserOnly ? "filled" : "text"
        iconName: "open_in_new"
        text: panel.browserOnly ? Texts.tr("audio_listen", Texts.language)
                                  : Texts.tr("open_in_browser", Texts.language)
        onClicked: panel.controller.openInBrowser()
    }
}
