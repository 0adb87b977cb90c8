pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A shelf's name, and where shelves may nest its parent: ends with {name, parent} (parent 0 is
// "none", i the i-th of `parents`) or with nothing when cancelled. The name is checked by
// `validate` before the dialog closes.
Dialog {
    id: dialog

    property string confirmText
    property string startName
    // "Parent: A > B" above the field, when a shelf is made under another.
    property string parentLine
    property bool showParents: false
    // [{id, name}] after the "none" entry.
    property var parents: []
    property int parentIndex: 0
    property var validate: function (text) { return "" }
    property var outcome: undefined

    signal finished(var value)

    function submit() {
        if (!field.check())
            return
        outcome = { "name": field.text.trim(), "parent": parentIndex }
        close()
    }

    objectName: "shelfFormDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 440)
    modal: true
    onAboutToShow: {
        outcome = undefined
        field.text = startName
        field.error = ""
    }
    onOpened: field.forceActiveFocus()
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
        spacing: 10
        PlainLabel {
            objectName: "shelfParentLine"
            Layout.fillWidth: true
            visible: dialog.parentLine.length > 0
            text: dialog.parentLine
            font: Theme.text.bodyMedium.font
            color: Theme.primary
            elide: Text.ElideMiddle
        }
        PlainLabel {
            text: Texts.tr("shelf_name", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        ValidatedTextField {
            id: field
            objectName: "shelfNameField"
            Layout.fillWidth: true
            placeholderText: Texts.tr("shelf_name_hint", Texts.language)
            validate: dialog.validate
            onSubmitted: dialog.submit()
        }
        PlainLabel {
            visible: dialog.showParents
            text: Texts.tr("parent_shelf", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        ComboBox {
            id: parentChoice
            objectName: "parentShelfChoice"
            Layout.fillWidth: true
            visible: dialog.showParents
            model: [{ "name": Texts.tr("none", Texts.language), "none": true }].concat(dialog.parents)
            textRole: "name"
            currentIndex: dialog.parentIndex
            onActivated: index => dialog.parentIndex = index
            delegate: ItemDelegate {
                id: choice
                required property var modelData
                required property int index
                width: ListView.view ? ListView.view.width : implicitWidth
                highlighted: index === dialog.parentIndex
                contentItem: PlainLabel {
                    text: choice.modelData.name
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                    font.italic: choice.modelData.none === true
                    color: choice.modelData.none === true ? Theme.onSurfaceVariant : Theme.onSurface
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "shelfFormCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            id: confirmButton
            objectName: "shelfFormConfirm"
            text: dialog.confirmText
            onClicked: dialog.submit()
        }
    }
}
