pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A new shelf's name and, when shelves may nest and some exist, its parent. Create hands both to
// the controller, which checks the name and closes the dialog when it takes them.
Dialog {
    id: dialog

    required property QuickActionsController controller
    property int parentIndex: 0

    objectName: "createShelfDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    title: Texts.tr("create_shelf", Texts.language)
    onAboutToShow: {
        name.text = ""
        name.error = ""
        parentIndex = 0
    }
    onOpened: name.forceActiveFocus()

    function create() {
        if (!name.check())
            return
        const choice = parentIndex > 0 ? dialog.controller.shelves[parentIndex - 1].id : 0
        dialog.controller.createShelf(name.text, choice)
    }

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
            text: Texts.tr("shelf_name", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        ValidatedTextField {
            id: name
            objectName: "shelfNameField"
            Layout.fillWidth: true
            placeholderText: Texts.tr("shelf_name_hint", Texts.language)
            validate: text => dialog.controller.shelfNameError(text)
            onSubmitted: dialog.create()
        }
        PlainLabel {
            visible: dialog.controller.parentChoiceShown
            text: Texts.tr("parent_shelf", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        ComboBox {
            objectName: "parentShelfChoice"
            Layout.fillWidth: true
            visible: dialog.controller.parentChoiceShown
            model: [Texts.tr("none", Texts.language)].concat(dialog.controller.shelfPaths)
            currentIndex: dialog.parentIndex
            onActivated: index => dialog.parentIndex = index
            delegate: ItemDelegate {
                id: choice
                required property var modelData
                required property int index
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData
                highlighted: index === dialog.parentIndex
                contentItem: PlainLabel {
                    text: choice.modelData
                    elide: Text.ElideRight
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "createShelfCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "createShelfConfirm"
            text: Texts.tr("create", Texts.language)
            onClicked: dialog.create()
        }
    }
}
