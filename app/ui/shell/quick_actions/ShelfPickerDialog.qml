pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelf to take the inventory of: a spinner while the shelves load, a note when there are
// none, else one row per shelf with its book count.
Dialog {
    id: dialog

    required property QuickActionsController controller
    readonly property bool empty: !controller.shelvesLoading && controller.shelves.length === 0

    objectName: "shelfPickerDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    title: controller.shelvesLoading ? ""
         : empty ? Texts.tr("quick_inventory", Texts.language)
         : Texts.tr("choose_shelf_for_inventory", Texts.language)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        visible: text.length > 0
        padding: 24
        bottomPadding: 8
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }

    contentItem: Item {
        implicitHeight: dialog.controller.shelvesLoading ? 96
                      : dialog.empty ? note.implicitHeight : Math.min(list.contentHeight, 360)
        BusyIndicator {
            anchors.centerIn: parent
            visible: dialog.controller.shelvesLoading
            running: visible
        }
        PlainLabel {
            id: note
            objectName: "noShelvesNote"
            width: parent.width
            visible: dialog.empty
            text: Texts.tr("no_shelves_for_inventory", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        ListView {
            id: list
            anchors.fill: parent
            visible: !dialog.controller.shelvesLoading && !dialog.empty
            clip: true
            model: dialog.controller.shelvesLoading ? [] : dialog.controller.shelves
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "inventoryShelf_" + index
                width: ListView.view.width
                onClicked: dialog.controller.inventoryShelfChosen(index)
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { name: "label"; size: 20; color: Theme.onSurfaceVariant }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.modelData.fullPath
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainLabel {
                        text: Texts.count(row.modelData.count, Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        visible: dialog.empty
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "noShelvesOk"
            text: Texts.tr("ok", Texts.language)
            onClicked: dialog.close()
        }
    }
}
