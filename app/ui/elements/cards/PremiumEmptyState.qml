import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What a page shows when it has nothing to list: an icon in a tinted circle, a title, a message
// and, only when both a label and a handler are given, a button.
ColumnLayout {
    id: state

    property string title
    property string message
    property string icon: "inbox"
    property string actionLabel
    property var onAction: null
    // The button's icon; empty shows a plus before the label.
    property string actionIcon
    property color accentColor: Theme.primary

    spacing: 0
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 112
        height: 112
        radius: 56
        color: Theme.fade(state.accentColor, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: state.icon
            size: 64
            color: state.accentColor
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 24
        text: state.title
        font: Theme.text.headlineMedium.font
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 12
        text: state.message
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
        lineHeight: 1.5
        color: Theme.fade(Theme.onSurface, 0.6)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Button {
        id: actionButton
        objectName: "emptyStateAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 28
        visible: state.actionLabel.length > 0 && typeof state.onAction === "function"
        highlighted: true
        icon.source: ""
        text: state.actionIcon.length > 0 ? state.actionLabel : "+  " + state.actionLabel
        font.pixelSize: 16
        font.bold: true
        leftPadding: state.actionIcon.length > 0 ? 16 : 12
        contentItem: Row {
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: state.actionIcon.length > 0
                name: state.actionIcon
                size: 20
                color: actionLabelText.color
            }
            ButtonLabel {
                id: actionLabelText
                anchors.verticalCenter: parent.verticalCenter
                button: actionButton
            }
        }
        onClicked: state.onAction()
        background: Rectangle {
            radius: 16
            implicitHeight: 48
            color: state.accentColor
        }
    }
}
