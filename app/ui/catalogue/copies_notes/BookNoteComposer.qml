pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The row that writes a note: the page, the text (sent by its keyboard action too), the
// dictation button when dictation is on, and the send button. A note stored from here empties
// both fields.
RowLayout {
    id: composer

    required property BookNotesPage notesPage
    // The notes screen's field grows with its text; the section's stays one line.
    property bool growing: false
    readonly property SpeechNoteButton speech: notesPage ? notesPage.speech : null

    signal sent()

    function send() {
        composer.notesPage.add(noteField.text, pageField.text)
    }

    objectName: "noteComposer"
    spacing: 8

    FormTextField {
        id: pageField
        objectName: "notePageField"
        Layout.preferredWidth: 84
        Layout.maximumWidth: 84
        Layout.alignment: Qt.AlignTop
        placeholderText: Texts.tr("note_page_hint", Texts.language)
        inputMethodHints: Qt.ImhDigitsOnly
        input.horizontalAlignment: TextEdit.AlignHCenter
        leading: MaterialIcon {
            leftPadding: 6
            name: "bookmark_border"
            size: 18
            color: Theme.onSurfaceVariant
        }
        onAccepted: composer.send()
    }
    FormTextField {
        id: noteField
        objectName: "noteField"
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        Layout.alignment: Qt.AlignTop
        maximumLength: 2000
        placeholderText: Texts.tr("add_note_placeholder", Texts.language)
        // Return sends in both views; the screen's field wraps onto as many lines as it needs.
        input.wrapMode: composer.growing ? TextEdit.Wrap : TextEdit.NoWrap
        onAccepted: composer.send()

        ToolButton {
            id: dictateButton
            objectName: "dictateButton"
            visible: composer.notesPage !== null && composer.notesPage.speechEnabled
            enabled: composer.speech !== null && !composer.speech.unavailable
            width: 40
            height: 40
            Accessible.name: dictateTip.text
            PlainToolTip {
                id: dictateTip
                text: composer.speech ? composer.speech.tooltip : ""
                visible: dictateButton.hovered
                delay: 600
            }
            contentItem: MaterialIcon {
                name: composer.speech && composer.speech.listening ? "mic" : "mic_none"
                size: 22
                color: !parent.enabled ? Theme.fade(Theme.onSurface, 0.38)
                     : composer.speech.listening ? Theme.primary : Theme.onSurfaceVariant
            }
            onClicked: composer.speech.toggle()
        }
    }
    RoundButton {
        objectName: "sendNoteButton"
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        implicitWidth: composer.growing ? 50 : 48
        implicitHeight: implicitWidth
        flat: true
        PlainToolTip { text: Texts.tr("tooltip_add_note", Texts.language); delay: 600 }
        Accessible.name: Texts.tr("tooltip_add_note", Texts.language)
        background: Rectangle {
            radius: width / 2
            color: noteField.text.trim() !== "" ? Theme.primary : Theme.fade(Theme.primary, 0.12)
            Behavior on color { ColorAnimation { duration: 150 } }
        }
        contentItem: MaterialIcon {
            name: "send"
            size: composer.growing ? 24 : 20
            color: noteField.text.trim() !== "" ? Theme.onPrimary : Theme.primary
        }
        onClicked: composer.send()
    }

    Connections {
        target: composer.notesPage
        function onAdded() {
            noteField.text = ""
            noteField.maximumLength = 2000
            pageField.text = ""
            noteField.input.focus = false
            pageField.input.focus = false
            composer.sent()
        }
    }
    Connections {
        target: composer.speech
        function onRecognised(words) {
            // The length limit is for typing: dictated words are kept whole.
            const text = composer.speech.joined(noteField.text, words)
            noteField.maximumLength = Math.max(2000, text.length)
            noteField.text = text
            noteField.input.cursorPosition = noteField.text.length
        }
    }
}
