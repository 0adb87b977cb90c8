pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The notes block of a book's page: a composer, the newest notes and the way to all of them.
// The notes are the application's shared ones, so what the notes screen changes shows here
// when the user comes back.
ColumnLayout {
    id: section

    required property BookNotesPage notesPage
    required property string bookTitle
    readonly property BookNoteProvider notes: notesPage ? notesPage.notes : null

    objectName: "bookNotesSection"
    spacing: 0

    property bool started: false

    // The notes load once, when the page's state reaches the section.
    function start() {
        if (!started && notesPage) {
            started = true
            notesPage.notes.load(notesPage.bookId)
        }
    }
    Component.onCompleted: start()
    onNotesPageChanged: start()
    onVisibleChanged: if (visible && started) notesPage.resume()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        PlainLabel {
            text: Texts.tr("notes_section_title", Texts.language)
            font.family: Theme.text.titleLarge.font.family
            font.pixelSize: Theme.text.titleLarge.font.pixelSize
            font.bold: true
            color: Theme.onSurface
            Accessible.role: Accessible.Heading
        }
        Rectangle {
            visible: section.notesPage !== null && section.notesPage.count > 0
            implicitWidth: countLabel.implicitWidth + 16
            implicitHeight: 22
            radius: 11
            color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.12)
            PlainLabel {
                id: countLabel
                anchors.centerIn: parent
                text: section.notesPage ? Texts.count(section.notesPage.count, Texts.language) : ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.primaryInk
            }
        }
        Item { Layout.fillWidth: true }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: Texts.tr(section.notesPage && section.notesPage.speechEnabled
                       ? "notes_section_hint_speech" : "notes_section_hint", Texts.language)
        font: Theme.text.bodySmall.font
        color: Theme.fade(Theme.onSurfaceVariant, 0.85)
        wrapMode: Text.WordWrap
    }

    BookNoteComposer {
        Layout.fillWidth: true
        Layout.topMargin: 16
        notesPage: section.notesPage
    }

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        visible: section.notes !== null && section.notes.loading
        running: visible
    }

    ColumnLayout {
        objectName: "sectionNotes"
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: section.notes !== null && !section.notes.loading && section.notesPage.count > 0
        spacing: 10

        Repeater {
            model: section.notesPage ? section.notesPage.sectionRows : []
            delegate: BookNoteTile {
                required property var modelData
                Layout.fillWidth: true
                note: modelData
                onEditRequested: editDialog.openFor(modelData)
                onDeleteConfirmed: section.notes.remove(modelData.id)
            }
        }
        Button {
            objectName: "viewAllNotesButton"
            Layout.alignment: Qt.AlignRight
            visible: section.notesPage !== null && section.notesPage.hasMore
            flat: true
            text: Texts.tr("view_all_notes", Texts.language)
            icon.source: ""
            contentItem: RowLayout {
                spacing: 4
                PlainLabel {
                    text: Texts.tr("view_all_notes", Texts.language)
                    font: Theme.text.labelLarge.font
                    color: Theme.primaryInk
                }
                MaterialIcon { name: "arrow_forward"; size: 18; color: Theme.primaryInk }
            }
            onClicked: section.notesPage.viewAll(section.bookTitle)
        }
    }

    Rectangle {
        objectName: "noNotesYet"
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: section.notes !== null && !section.notes.loading && section.notesPage.count === 0
        implicitHeight: 64
        radius: 14
        color: Theme.fade(Theme.onSurface, Theme.dark ? 0.04 : 0.025)
        border.width: 1
        border.color: Theme.outlineVariant
        RowLayout {
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon { name: "edit_note"; size: 22; color: Theme.fade(Theme.onSurfaceVariant, 0.7) }
            PlainLabel {
                text: Texts.tr("no_notes_yet", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.readableOn(Theme.fade(Theme.onSurfaceVariant, 0.8),
                                        Theme.pageBackground)
            }
        }
    }

    BookNoteEditDialog {
        id: editDialog
        onFinished: (value) => {
            if (value !== undefined)
                section.notes.edit(value.id, value.text, value.page)
        }
    }
}
