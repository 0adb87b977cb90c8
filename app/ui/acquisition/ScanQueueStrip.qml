pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The queue along the left edge: one thumbnail per entry, the first at the bottom. The badge
// removes an entry at once; the thumbnail opens it in the review sheet.
Rectangle {
    id: strip

    required property ScanScreenController controller

    signal openEntry(int position)

    width: 74
    implicitHeight: list.contentHeight + 8
    radius: 14
    color: Theme.fade(Theme.surface, 0.85)
    border.width: 1
    border.color: Theme.outlineVariant

    ListView {
        id: list
        anchors { fill: parent; margins: 4 }
        clip: true
        spacing: 8
        verticalLayoutDirection: ListView.BottomToTop
        model: strip.controller ? strip.controller.queue : []
        onCountChanged: positionViewAtEnd()

        delegate: Item {
            id: thumb

            required property var modelData
            required property int index

            objectName: "queueEntry_" + index
            width: list.width
            height: 88

            AbstractButton {
                objectName: "queueEntryOpen"
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
                width: 58
                height: 80
                onClicked: strip.openEntry(thumb.index)
                Accessible.name: thumb.modelData.title

                background: Rectangle {
                    radius: 6
                    color: "#607D8B"

                    PlainLabel {
                        anchors { fill: parent; margins: 4 }
                        visible: cover.status !== CoverImage.Ready
                        text: thumb.modelData.title
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignHCenter
                    }
                    CoverImage {
                        id: cover
                        anchors.fill: parent
                        coverUrl: thumb.modelData.coverUrl
                        radius: 6
                        opacity: status === CoverImage.Ready ? 1 : 0
                    }
                }
            }
            AbstractButton {
                objectName: "queueEntryRemove"
                anchors { right: parent.right; top: parent.top; rightMargin: 1 }
                width: 22
                height: 22
                enabled: strip.controller !== null && !strip.controller.saving
                onClicked: strip.controller.removeAt(thumb.index)
                Accessible.name: Texts.tr("close", Texts.language)
                background: Rectangle {
                    radius: 11
                    color: Theme.error
                    border.width: 2
                    border.color: Theme.surface
                }
                contentItem: MaterialIcon { name: "close"; size: 13; color: "white" }
            }
        }
    }
}
