import QtQuick
import Vellumora.Ui

// A small fan of up to four stacked covers (the first address at the back, the last in front),
// the "collection" tag, the count badge and the owned-of-total bar, laid out in the space it is
// given (CollectionStyle.stack). A stack without any address shows one straight placeholder, a
// gradient in `placeholderColor` (the collection's colour) as the collections tab draws it.
Item {
    id: stack

    property var covers: []
    property int total: 0
    property int owned: 0
    property color placeholderColor: "#6B7280"

    readonly property var layout: CollectionStyle.stack(width, height, covers.length, total)
    readonly property var bar: CollectionStyle.bar(owned, total)
    readonly property real corner: Math.max(4, layout.coverWidth * 0.05)

    objectName: "stackedCovers"

    // The turned covers: one picture painted away from the interface thread (CoverFan), over
    // room around the stack for their corners and the shadow.
    CoverFan {
        id: fan
        objectName: "coverFan"
        visible: stack.covers.length > 0
        margin: 28
        // The room is for the turned corners and the shadow, not covers past the window.
        property real decorationMargin: margin
        x: -margin
        y: -margin
        width: stack.width + 2 * margin
        height: stack.height + 2 * margin
        covers: stack.covers
        radius: stack.corner
        boxColor: Theme.dark ? "#2B3442" : "#E8E8EC"
        rimColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.18)
        shadowColor: Theme.design.cardShadow.color
    }

    Item {
        id: box
        x: stack.layout.boxX
        y: stack.layout.boxY
        width: stack.layout.coverWidth
        height: stack.layout.coverHeight

        Loader { // a stack without covers: the collection's own placeholder, straight
            objectName: "stackPlaceholder"
            anchors.fill: parent
            active: stack.covers.length === 0
            sourceComponent: Item {
                ThemeShadow { // short: the name lies just under a straight cover
                    anchors.fill: parent
                    kind: "subtleShadow"
                    layers: 2
                    cornerRadius: stack.corner
                }
                CollectionPlaceholder {
                    anchors.fill: parent
                    color: stack.placeholderColor
                    radius: stack.corner
                }
            }
        }

        // The tag, in the top right corner, clear of the count badge beside it: it rests on the
        // cover's top edge, like the badge, so that it hides no line of the cover's own text.
        Rectangle {
            objectName: "stackTag"
            anchors { top: parent.top; right: parent.right; topMargin: -height + 4
                      rightMargin: stack.layout.showsBadge ? badge.width - 7 + 4 : 6 }
            width: tag.implicitWidth + 10
            height: tag.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(0.06, 0.07, 0.12, 0.62)
            Text {
                id: tag
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: Texts.tr("collection_tag", Texts.language).toUpperCase()
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 8
                font.weight: Font.Bold
                font.letterSpacing: 0.8
            }
        }

        Rectangle { // the count badge, over the front cover's corner
            id: badge
            objectName: "stackCountBadge"
            visible: stack.layout.showsBadge
            anchors { top: parent.top; right: parent.right; topMargin: -7; rightMargin: -7 }
            height: 22
            width: Math.max(height, count.implicitWidth + 12)
            radius: height / 2
            color: Theme.primary
            border.width: 2
            border.color: Theme.dark ? Theme.surface : "white"
            Text {
                id: count
                objectName: "stackCountLabel"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Texts.count(stack.total, Texts.language)
                // The scheme's on-primary is white even on a light banner: the ink that reads.
                color: Theme.onColor(Theme.primary)
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
    }

    Rectangle { // the owned bar, its bottom on the cover box's bottom edge
        objectName: "stackProgress"
        visible: stack.layout.showsBar
        anchors.horizontalCenter: parent.horizontalCenter
        y: stack.layout.boxY + stack.layout.coverHeight - height - 6
        width: progressRow.implicitWidth + 14
        height: 20
        radius: height / 2
        color: Qt.rgba(0.07, 0.08, 0.14, 0.72)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
        Row {
            id: progressRow
            anchors.centerIn: parent
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.22)
                Rectangle {
                    objectName: "stackProgressFill"
                    width: parent.width * stack.bar.ratio
                    height: parent.height
                    radius: 2
                    color: stack.bar.complete ? "#4ADE80" : "#A5B4FC"
                }
            }
            Text {
                objectName: "stackProgressLabel"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.count(stack.owned, Texts.language) + "/"
                      + Texts.count(stack.total, Texts.language)
                // A green light enough to read on the band.
                color: stack.bar.complete ? "#86EFAC" : "#F1F5F9"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }
}
