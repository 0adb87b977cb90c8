import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A dialog of the scan screen: a coloured symbol before the title, free content, and buttons
// that end it with a value through `finish`. Dismissing it ends it with none. The buttons line
// up from the right edge: give the leading one first.
Dialog {
    id: dialog

    property string iconName
    property color iconColor: Theme.primary
    default property alias content: body.data
    property alias buttons: buttonRow.data
    property var outcome: undefined

    signal finished(var value)

    function finish(value) {
        outcome = value
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 440)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    background: Rectangle {
        radius: 20
        color: Theme.surface
    }

    header: RowLayout {
        spacing: 10
        Item { Layout.preferredWidth: 14 }
        MaterialIcon {
            Layout.topMargin: 22
            visible: dialog.iconName.length > 0
            name: dialog.iconName
            size: 26
            color: dialog.iconColor
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.rightMargin: 24
            text: dialog.title
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: ColumnLayout {
        id: body
        spacing: 12
    }

    footer: Flow {
        id: buttonRow
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        topPadding: 4
    }
}
