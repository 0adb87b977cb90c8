import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// After a restore with no wizard left to say so: the application must close now. Nothing but
// its button closes it; `finished(true)` then.
Dialog {
    id: dialog

    property string message
    property string confirmText

    signal finished(var value)

    objectName: "restartRequiredDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    closePolicy: Popup.NoAutoClose
    onClosed: finished(true)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: RowLayout {
        spacing: 12
        MaterialIcon {
            Layout.leftMargin: 24
            Layout.topMargin: 24
            name: "restart_alt"
            color: Theme.primary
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
    contentItem: Label {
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
            objectName: "restartRequiredClose"
            kind: "filled"
            iconName: "power_settings_new"
            text: dialog.confirmText
            onClicked: dialog.close()
        }
    }
}
