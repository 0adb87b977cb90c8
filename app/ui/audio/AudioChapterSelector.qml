import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The chapter playing, "Chapter n of m" below it; a tap opens the chapter list.
ItemDelegate {
    id: selector

    required property AudioPlayerController controller

    objectName: "audioChapterSelector"
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    onClicked: controller.showChapterPicker()

    background: Rectangle {
        radius: 12
        color: selector.hovered ? Theme.fade(Theme.onSurface, 0.08) : Theme.fade(Theme.onSurface, 0.04)
    }
    contentItem: RowLayout {
        spacing: 12
        MaterialIcon { name: "list"; size: 22; color: Theme.onSurfaceVariant }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "audioChapterTitle"
                Layout.fillWidth: true
                text: selector.controller ? selector.controller.chapterTitle : ""
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "audioChapterLabel"
                Layout.fillWidth: true
                text: selector.controller ? selector.controller.chapterLabel : ""
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
        MaterialIcon { name: "expand_more"; size: 22; color: Theme.onSurfaceVariant }
    }
}
