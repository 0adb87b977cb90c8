import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// An offer that took too many wrong codes takes no more: someone is guessing the code. The panel
// says so and offers a new code (and, where the page has one, the way out).
ColumnLayout {
    id: panel

    // The object name of the new-code button, for the page's tests.
    property string newCodeName
    property bool canCancel
    signal newCode()
    signal cancelled()

    spacing: 18

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 88
        implicitHeight: 88
        radius: 44
        color: Theme.fade(Theme.error, 0.12)
        Accessible.ignored: true
        MaterialIcon {
            anchors.centerIn: parent
            name: "warning_amber"
            size: 40
            color: Theme.error
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: Texts.tr("pairing_code_guessed_title", Texts.language)
        horizontalAlignment: Text.AlignHCenter
        font: Theme.text.titleMedium.font
        color: Theme.error
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
    }
    PlainLabel {
        Layout.fillWidth: true
        text: Texts.tr("pairing_code_guessed", Texts.language)
        horizontalAlignment: Text.AlignHCenter
        font: Theme.text.bodyMedium.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }
    ThemedButton {
        objectName: panel.newCodeName
        Layout.fillWidth: true
        kind: "filled"
        iconName: "qr_code"
        text: Texts.tr("pairing_new_code", Texts.language)
        onClicked: panel.newCode()
    }
    ThemedButton {
        Layout.fillWidth: true
        visible: panel.canCancel
        kind: "outlined"
        text: Texts.tr("pairing_cancel", Texts.language)
        onClicked: panel.cancelled()
    }
}
