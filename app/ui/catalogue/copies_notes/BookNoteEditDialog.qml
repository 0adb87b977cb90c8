pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Edits a note's text and page. `finished` gives {id, text, page} when confirmed, else
// undefined; the view that opened it stores the change.
Dialog {
    id: dialog

    property var note: null
    property var outcome: undefined

    signal finished(var value)

    function openFor(row) {
        note = row
        noteText.text = row.content
        notePage.text = row.pageText
        open()
    }
    function finish(value) {
        outcome = value
        close()
    }

    objectName: "editNoteDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 480)
    modal: true
    title: Texts.tr("edit_note", Texts.language)
    onAboutToShow: outcome = undefined
    onOpened: noteText.input.forceActiveFocus()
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
        spacing: 12
        FormTextField {
            id: noteText
            objectName: "editNoteText"
            Layout.fillWidth: true
            Layout.minimumWidth: 120
            multiline: true
            lines: 4
            maximumLength: 2000
            placeholderText: Texts.tr("add_note_placeholder", Texts.language)
        }
        PlainLabel {
            Layout.alignment: Qt.AlignRight
            text: noteText.text.length + " / 2000"
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
        }
        FormTextField {
            id: notePage
            objectName: "editNotePage"
            Layout.fillWidth: true
            placeholderText: Texts.tr("note_page_label", Texts.language)
            inputMethodHints: Qt.ImhDigitsOnly
            leading: MaterialIcon {
                leftPadding: 8
                rightPadding: 4
                name: "bookmark_border"
                size: 20
                color: Theme.onSurfaceVariant
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "editNoteCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.finish(undefined)
        }
        ThemedButton {
            objectName: "editNoteSave"
            text: Texts.tr("ok", Texts.language)
            onClicked: dialog.finish({ id: dialog.note.id, text: noteText.text,
                                       page: notePage.text })
        }
    }
}
