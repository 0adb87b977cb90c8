pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The three levels of the data reset as cards; `finished(level)` for a card, `finished(undefined)`
// for "Annuler" or a tap outside.
Dialog {
    id: dialog

    property string lead
    property string cancelText
    property var options: []
    property var outcome: undefined

    signal finished(var value)

    objectName: "resetChoiceDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 440, 440)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: 12
    bottomPadding: 4
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: RowLayout {
        spacing: 10
        MaterialIcon {
            Layout.leftMargin: 24
            Layout.topMargin: 24
            name: "warning"
            color: "#B71C1C"
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: dialog.title
            textFormat: Text.PlainText
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: dialog.availableWidth
            spacing: 10

            Label {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                text: dialog.lead
                textFormat: Text.PlainText
                font.weight: Font.Bold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: dialog.options
                delegate: ActionOptionCard {
                    required property var modelData
                    objectName: "resetOption" + modelData.value
                    Layout.fillWidth: true
                    tint: modelData.color
                    iconName: modelData.icon
                    title: modelData.title
                    description: modelData.description
                    onClicked: {
                        dialog.outcome = modelData.value
                        dialog.close()
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            id: cancelButton
            objectName: "resetChoiceCancel"
            kind: "text"
            text: dialog.cancelText
            onClicked: dialog.close()
        }
    }
}
