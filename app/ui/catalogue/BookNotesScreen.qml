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
    property var editing: null
    property var deleting: null

    objectName: "bookNotesScreen"
    title: Texts.tr("notes_section_title", Texts.language)
    background: PageGradient {}

    Component.onCompleted: if (controller) controller.notes.load(controller.bookId)

    BusyIndicator {
        anchors.centerIn: parent
        visible: screen.controller !== null && screen.controller.notes.loading
        running: visible
    }

    ColumnLayout {
        anchors { fill: parent; margins: 16 }
        visible: screen.controller !== null && !screen.controller.notes.loading
        spacing: 12

        RowLayout {
            objectName: "noteComposer"
            Layout.fillWidth: true
            spacing: 8
            FormTextField {
                id: pageField
                Layout.preferredWidth: 72
                Layout.maximumWidth: 72
                placeholderText: Texts.tr("note_page_hint", Texts.language)
                inputMethodHints: Qt.ImhDigitsOnly
            }
            FormTextField {
                id: noteField
                objectName: "noteField"
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                multiline: true
                placeholderText: Texts.tr("add_note_placeholder", Texts.language)
                maximumLength: 2000
            }
            ToolButton {
                objectName: "dictateButton"
                visible: screen.controller !== null && screen.controller.speechEnabled
                enabled: screen.controller !== null && !screen.controller.speech.unavailable
                ToolTip.text: screen.controller ? screen.controller.speech.tooltip : ""
                ToolTip.visible: hovered
                contentItem: MaterialIcon {
                    name: "mic"
                    color: !parent.enabled ? Theme.fade(Theme.onSurface, 0.38)
                         : screen.controller.speech.listening ? Theme.primary : Theme.onSurface
                }
                onClicked: screen.controller.speech.toggle()
            }
            ToolButton {
                objectName: "sendNoteButton"
                ToolTip.text: Texts.tr("tooltip_add_note", Texts.language)
                ToolTip.visible: hovered
                contentItem: MaterialIcon { name: "send"; color: Theme.primary }
                onClicked: screen.controller.notes.add(noteField.text, pageField.text)
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }

        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.controller !== null && screen.controller.notes.count === 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Texts.tr("no_notes_yet", Texts.language)
            color: Theme.fade(Theme.onSurface, 0.5)
        }

        ListView {
            id: list
            objectName: "notesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.controller !== null && screen.controller.notes.count > 0
            clip: true
            spacing: 8
            model: screen.controller ? screen.controller.notes.rows : []
            delegate: SwipeDelegate {
                id: tile
                required property var modelData
                width: ListView.view.width
                Accessible.name: modelData.content
                swipe.left: null
                swipe.right: Rectangle {
                    width: parent.width
                    height: parent.height
                    radius: 12
                    color: Theme.error
                    MaterialIcon {
                        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                        name: "delete"
                        color: "white"
                    }
                }
                swipe.onCompleted: {
                    screen.deleting = tile
                    deleteDialog.open()
                }
                onClicked: {
                    screen.editing = modelData
                    editText.text = modelData.content
                    editPage.text = modelData.pageText
                    editDialog.open()
                }
                background: Rectangle {
                    radius: 12
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.divider.color
                }
                contentItem: ColumnLayout {
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: tile.modelData.content
                        wrapMode: Text.Wrap
                    }
                    Label {
                        text: (tile.modelData.pageText !== "" ? "p. " + tile.modelData.pageText + "  " : "")
                              + tile.modelData.when
                        font.pixelSize: 12
                        color: Theme.fade(Theme.onSurface, 0.6)
                    }
                }
            }
        }
    }

    Connections {
        target: screen.controller ? screen.controller.notes : null
        function onAdded() {
            noteField.text = ""
            pageField.text = ""
            list.positionViewAtBeginning()
        }
    }
    Connections {
        target: screen.controller ? screen.controller.speech : null
        function onRecognised(words) {
            noteField.text = screen.controller.speech.joined(noteField.text, words)
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteNoteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: Texts.tr("delete_note_confirm", Texts.language)
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: if (screen.deleting) screen.controller.notes.remove(screen.deleting.modelData.id)
        onRejected: if (screen.deleting) screen.deleting.swipe.close()
    }

    Dialog {
        id: editDialog
        objectName: "editNoteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 400, 420)
        modal: true
        title: Texts.tr("edit_note", Texts.language)
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: screen.controller.notes.edit(screen.editing.id, editText.text, editPage.text)
        contentItem: ColumnLayout {
            spacing: 8
            FormTextField {
                id: editText
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                multiline: true
                lines: 4
                placeholderText: Texts.tr("add_note_placeholder", Texts.language)
            }
            FormTextField {
                id: editPage
                Layout.fillWidth: true
                placeholderText: Texts.tr("note_page_label", Texts.language)
                inputMethodHints: Qt.ImhDigitsOnly
            }
        }
    }
}
