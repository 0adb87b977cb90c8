pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The chapter list of an audiobook, at most 60 % of the window's height: a numbered row per
// chapter, the current one highlighted; a row closes the sheet with its chapter.
BottomSheet {
    id: sheet

    required property AudioPlayerController controller
    property int serial: 0
    property var rows: []

    objectName: "chapterListSheet"
    onFinished: (value) => {
        if (!controller)
            return
        if (value === undefined)
            controller.prompts.dismiss(serial)
        else
            controller.prompts.answer(serial, value)
    }

    Connections {
        target: sheet.controller ? sheet.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind !== "chapters") {
                sheet.controller.prompts.dismiss(serial)
                return
            }
            sheet.serial = serial
            sheet.rows = args.rows
            sheet.open()
            list.positionViewAtIndex(args.current, ListView.Contain)
        }
    }

    Column {
        width: sheet.width
        bottomPadding: 12

        PlainLabel {
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            bottomPadding: 8
            text: Texts.tr("audio_chapters", Texts.language)
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
        }
        ListView {
            id: list
            width: parent.width
            height: Math.min(contentHeight, sheet.windowHeight * 0.6 - 60)
            clip: true
            model: sheet.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "chapterRow_" + modelData.index
                width: ListView.view.width
                leftPadding: 24
                rightPadding: 24
                onClicked: sheet.finish(modelData.index)
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        radius: 16
                        color: row.modelData.current ? Theme.primary : Theme.fade(Theme.onSurface, 0.08)
                        PlainLabel {
                            anchors.centerIn: parent
                            text: row.modelData.number
                            font: Theme.text.labelMedium.font
                            color: row.modelData.current ? Theme.onPrimary : Theme.onSurfaceVariant
                        }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        font.family: Theme.text.bodyMedium.font.family
                        font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                        font.bold: row.modelData.current
                        color: Theme.onSurface
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        visible: row.modelData.duration.length > 0
                        text: row.modelData.duration
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
