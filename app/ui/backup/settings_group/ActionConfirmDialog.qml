import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A second confirmation before an action that cannot be undone: `finished(true)` for the
// confirming button, `finished(false)` for cancel, `finished(undefined)` when closed otherwise
// (a refusal all the same). The confirming button takes `accent`.
Dialog {
    id: dialog

    property string message
    property string confirmText
    property string cancelText
    property color accent: Theme.primary
    property var outcome: undefined

    signal finished(var value)

    function finish(value) {
        outcome = value
        close()
    }

    objectName: "actionConfirmDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: Label {
        text: dialog.title
        textFormat: Text.PlainText
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }

    contentItem: Label {
        objectName: "actionConfirmMessage"
        text: dialog.message
        textFormat: Text.PlainText
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "actionConfirmCancel"
            kind: "text"
            text: dialog.cancelText
            onClicked: dialog.finish(false)
        }
        ThemedButton {
            objectName: "actionConfirmAccept"
            tint: dialog.accent
            text: dialog.confirmText
            onClicked: dialog.finish(true)
        }
    }
}
