import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The book found under the record's ISBN: cancel, view it, or add a copy of it. Ends with
// "cancel", "view", "copy", or undefined when dismissed.
Dialog {
    id: dialog

    property string bookTitle
    property string bookAuthor
    property var outcome: undefined

    signal finished(var value)

    function finish(value) {
        outcome = value
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 440, 460)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: RowLayout {
        spacing: 10
        Item { implicitWidth: 14 }
        MaterialIcon { Layout.topMargin: 24; name: "warning"; size: 26; color: "#EF6C00" }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr("isbn_already_exists", Texts.language)
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: ColumnLayout {
        spacing: 4
        PlainLabel {
            objectName: "duplicateTitle"
            Layout.fillWidth: true
            text: dialog.bookTitle
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: dialog.bookAuthor.length > 0
            text: dialog.bookAuthor
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }

    footer: Flow {
        padding: 16
        spacing: 8
        layoutDirection: Qt.RightToLeft
        ThemedButton {
            objectName: "duplicateAddCopy"
            tint: "#EF6C00"
            iconName: "add"
            text: Texts.tr("add_copy", Texts.language)
            onClicked: dialog.finish("copy")
        }
        ThemedButton {
            objectName: "duplicateView"
            kind: "outlined"
            iconName: "visibility"
            text: Texts.tr("view_existing", Texts.language)
            onClicked: dialog.finish("view")
        }
        ThemedButton {
            objectName: "duplicateCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.finish("cancel")
        }
    }
}
