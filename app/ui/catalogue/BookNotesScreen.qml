pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Every note of a book, newest first, under the composer; a tap edits a note, a swipe to the
// start deletes it after asking.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BookNotesPage controller: page ? page.controller as BookNotesPage : null
    readonly property BookNoteProvider notes: controller ? controller.notes : null

    objectName: "bookNotesScreen"
    title: Texts.tr("notes_section_title", Texts.language)
    background: PageGradient {}

    Component.onCompleted: if (controller) notes.load(controller.bookId)

    BusyIndicator {
        anchors.centerIn: parent
        visible: screen.notes !== null && screen.notes.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        visible: screen.notes !== null && !screen.notes.loading
        spacing: 0

        BookNoteComposer {
            id: composer
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            notesPage: screen.controller
            growing: true
            onSent: if (list.visible) scrollTop.restart()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: 1
            color: Theme.outlineVariant
        }

        ColumnLayout {
            objectName: "noNotesYet"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.notes !== null && screen.notes.count === 0
            spacing: 12
            Item { Layout.fillHeight: true }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88
                implicitHeight: 88
                radius: 44
                color: Theme.fade(Theme.primary, Theme.dark ? 0.18 : 0.09)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "edit_note"
                    size: 44
                    color: Theme.primary
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: Texts.tr("no_notes_yet", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.fade(Theme.onSurface, 0.6)
            }
            Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
        }

        ListView {
            id: list
            objectName: "notesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.notes !== null && screen.notes.count > 0
            clip: true
            spacing: 10
            topMargin: 16
            bottomMargin: 24
            model: screen.notes ? screen.notes.rows : []
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: slot
                required property var modelData
                width: ListView.view.width
                implicitHeight: tile.implicitHeight
                BookNoteTile {
                    id: tile
                    x: Math.max(16, (slot.width - width) / 2)
                    width: Math.min(slot.width - 32, 760)
                    note: slot.modelData
                    onEditRequested: editDialog.openFor(slot.modelData)
                    onDeleteConfirmed: screen.notes.remove(slot.modelData.id)
                }
            }

            NumberAnimation {
                id: scrollTop
                target: list
                property: "contentY"
                to: list.originY - list.topMargin
                duration: 300
                easing.type: Easing.OutCubic
            }
        }
    }

    BookNoteEditDialog {
        id: editDialog
        onFinished: (value) => {
            if (value !== undefined)
                screen.notes.edit(value.id, value.text, value.page)
        }
    }
}
