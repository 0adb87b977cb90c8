import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The foot of a wizard step: a text button on the left, the main (filled) button on the right.
RowLayout {
    id: foot

    property string backText
    property string nextText
    property string nextIcon
    property bool backEnabled: true
    property bool nextEnabled: true
    property bool nextBusy: false
    property color nextTint: "transparent"
    property string backName: "wizardFootBack"
    property string nextName: "wizardFootNext"

    signal backClicked()
    signal nextClicked()

    spacing: 12

    ThemedButton {
        objectName: foot.backName
        visible: foot.backText.length > 0
        kind: "text"
        enabled: foot.backEnabled
        text: foot.backText
        onClicked: foot.backClicked()
    }
    Item { Layout.fillWidth: true }
    ThemedButton {
        objectName: foot.nextName
        kind: "filled"
        tint: foot.nextTint
        enabled: foot.nextEnabled && !foot.nextBusy
        iconName: foot.nextBusy ? "" : foot.nextIcon
        text: foot.nextBusy ? "" : foot.nextText
        Layout.minimumWidth: 120
        onClicked: foot.nextClicked()
        BusyIndicator {
            anchors.centerIn: parent
            width: 16
            height: 16
            padding: 0
            visible: running
            running: foot.nextBusy
        }
    }
}
