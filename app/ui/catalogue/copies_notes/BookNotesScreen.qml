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

    // A plain bar of its own: back and the title.
    readonly property bool ownTopBar: true

    objectName: "bookNotesScreen"
    title: Texts.tr("notes_section_title", Texts.language)
    background: PageGradient {}
    focus: true

    Keys.onBackPressed: (event) => { event.accepted = true; screen.back() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.back() }

    function back() {
        if (router)
            router.pop()
    }

    property bool started: false

    // The notes load once, as soon as the page has its controller (the page stack hands it
    // over after the view is made).
    function start() {
        if (!started && controller) {
            started = true
            controller.notes.load(controller.bookId)
        }
    }
    Component.onCompleted: start()
    onControllerChanged: start()
    onVisibleChanged: if (visible && started) controller.resume()

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 16 }
            spacing: 4
            ToolButton {
                objectName: "bookNotesBack"
                PlainToolTip { text: Texts.tr("back", Texts.language); delay: 1000 }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.back()
            }
            PlainLabel {
                Layout.fillWidth: true
                text: screen.title
                elide: Text.ElideRight
                color: "white"
                font: Theme.text.titleLarge.font
                Accessible.role: Accessible.Heading
            }
        }
    }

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

        Item {
            objectName: "noNotesYet"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.controller !== null && screen.controller.count === 0

            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -40
                spacing: 16
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: Theme.fade(Theme.primary, Theme.dark ? 0.18 : 0.09)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "edit_note"
                        size: 44
                        color: Theme.primary
                    }
                }
                PlainLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Texts.tr("no_notes_yet", Texts.language)
                    font: Theme.text.titleMedium.font
                    color: Theme.onSurfaceVariant
                }
            }
        }

        ListView {
            id: list
            objectName: "notesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.controller !== null && screen.controller.count > 0
            clip: true
            spacing: 10
            topMargin: 16
            bottomMargin: 24
            model: screen.controller ? screen.controller.rows : []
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
