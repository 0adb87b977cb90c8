import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// Asks before a shelf is deleted; with a warning box when the shelf has sub-shelves. Ends with
// true (delete) or nothing.
Dialog {
    id: dialog

    property string message
    property string warning
    property string confirmText
    property var outcome: undefined

    signal finished(var value)

    objectName: "shelfDeleteDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 420)
    modal: true
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
    }

    contentItem: ColumnLayout {
        spacing: 12
        PlainLabel {
            objectName: "shelfDeleteMessage"
            Layout.fillWidth: true
            text: dialog.message
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Rectangle {
            objectName: "shelfDeleteWarning"
            Layout.fillWidth: true
            visible: dialog.warning.length > 0
            implicitHeight: warningRow.implicitHeight + 24
            radius: 10
            color: "#FFEBEE"
            border.color: "#EF9A9A"
            RowLayout {
                id: warningRow
                anchors { fill: parent; margins: 12 }
                spacing: 10
                MaterialIcon { name: "warning"; size: 20; color: "#C62828" }
                PlainLabel {
                    Layout.fillWidth: true
                    text: dialog.warning
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodySmall.font
                    color: "#B71C1C"
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "shelfDeleteCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "shelfDeleteConfirm"
            tint: Theme.error
            text: dialog.confirmText
            onClicked: {
                dialog.outcome = true
                dialog.close()
            }
        }
    }
}
