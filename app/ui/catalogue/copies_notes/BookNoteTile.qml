pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One note: its text, the page it refers to and how long ago it was written. A tap asks to edit
// it; a swipe towards the start asks before the note goes, and puts the tile back otherwise.
SwipeDelegate {
    id: tile

    // {id, content, pageText, when}
    required property var note

    signal editRequested()
    signal deleteConfirmed()

    objectName: "noteTile_" + note.id
    padding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    Accessible.name: note.content

    swipe.left: null
    swipe.right: Rectangle {
        width: tile.width
        height: tile.height
        radius: 14
        color: Theme.error
        MaterialIcon {
            anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            name: "delete_outline"
            color: "white"
        }
    }
    swipe.transition: Transition { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    swipe.onCompleted: confirm.open()
    onClicked: tile.editRequested()

    background: Rectangle {
        radius: 14
        color: tile.hovered ? Qt.tint(Theme.card.background, Theme.fade(Theme.primary, 0.04))
                            : Theme.card.background
        border.width: 1
        border.color: Theme.outlineVariant
    }

    contentItem: ColumnLayout {
        spacing: 8

        PlainLabel {
            objectName: "noteText"
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: tile.note.content
            font: Theme.text.bodyLarge.font
            lineHeight: 1.25
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            spacing: 8
            PlainLabel {
                objectName: "notePage"
                visible: tile.note.pageText !== ""
                leftPadding: 22
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                text: "p. " + tile.note.pageText
                font.family: Theme.text.labelMedium.font.family
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.primaryInk
                background: Rectangle {
                    radius: height / 2
                    color: Theme.fade(Theme.primary, Theme.dark ? 0.2 : 0.1)
                }
                MaterialIcon {
                    anchors { left: parent.left; leftMargin: 7; verticalCenter: parent.verticalCenter }
                    name: "bookmark"
                    size: 13
                    color: Theme.primary
                }
            }
            Row {
                visible: tile.note.when !== ""
                spacing: 4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "schedule"
                    size: 13
                    color: Theme.fade(Theme.onSurfaceVariant, 0.7)
                }
                PlainLabel {
                    objectName: "noteWhen"
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.note.when
                    font: Theme.text.bodySmall.font
                    color: Theme.fade(Theme.onSurfaceVariant, 0.8)
                }
            }
        }
    }

    AppDialog {
        id: confirm
        objectName: "deleteNoteDialog"
        kind: "alert"
        showCancel: true
        destructive: true
        title: Texts.tr("delete_note_confirm", Texts.language)
        onFinished: (value) => {
            if (value === true)
                tile.deleteConfirmed()
            else
                tile.swipe.close()
        }
    }
}
