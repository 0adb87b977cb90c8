import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A failed difficulty list or deal: its text and the retry, which reloads the difficulties.
ColumnLayout {
    id: view

    property string message
    signal retry()

    spacing: 16
    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        name: "error_outline"
        size: 48
        color: "#9E9E9E"
    }
    PlainLabel {
        objectName: "gameErrorText"
        Layout.fillWidth: true
        text: view.message
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font: Theme.text.bodyLarge.font
        color: Theme.onSurfaceVariant
    }
    ThemedButton {
        objectName: "gameRetry"
        Layout.alignment: Qt.AlignHCenter
        focusPolicy: Qt.NoFocus
        iconName: "refresh"
        text: Texts.tr("button_retry", Texts.language)
        onClicked: view.retry()
    }
}
