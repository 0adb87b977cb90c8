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
    // The edge of the covers behind the front one (which casts the shadow).
    readonly property color rim: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.18)

    objectName: "stackedCovers"

    // A layer without a cover: the collection's own placeholder.
    Component {
        id: placeholderLayer
        CollectionPlaceholder {
            color: stack.placeholderColor
            radius: stack.corner
        }
    }

    // While a cover loads: its box, without a spinner (a grid shows dozens of them at once); a
    // cover behind the front one keeps its edge meanwhile.
    Component {
        id: quietPlaceholder
        Rectangle {
            radius: stack.corner
            color: Theme.dark ? "#2B3442" : "#E8E8EC"
        }
    }
    Component {
        id: quietBackPlaceholder
        Rectangle {
            radius: stack.corner
            color: Theme.dark ? "#2B3442" : "#E8E8EC"
            border.width: 1
            border.color: stack.rim
        }
    }

    // The fan, with room around it for the turned covers and their shadows: drawn once into a
    // texture, then only copied (a grid of turned covers redraws whole under a sheet's scrim). A
    // stack without covers is one straight placeholder, drawn as it is (its gradient shape does
    // not draw into a layer).
    Item {
        id: fan
        readonly property real margin: 28
        x: -margin
        y: -margin
        width: stack.width + 2 * margin
        height: stack.height + 2 * margin
        layer.enabled: stack.covers.length > 0
        layer.smooth: true

        Item {
            id: box
            x: fan.margin + stack.layout.boxX
            y: fan.margin + stack.layout.boxY
            width: stack.layout.coverWidth
            height: stack.layout.coverHeight

            Repeater {
                model: stack.layout.layers
                delegate: Item {
                    id: layer
                    required property var modelData
                    required property int index
                    readonly property bool front: index === stack.layout.layers.length - 1

                    objectName: "stackLayer" + index
                    width: box.width
                    height: box.height
                    x: modelData.dx
                    y: modelData.dy
                    rotation: modelData.rotation
                    antialiasing: true

                    // The front cover's shadow, stronger than the edge of the ones behind it.
                    // Two rings: each ring is a full pass of a software renderer over the box.
                    Loader {
                        anchors.fill: parent
                        active: layer.front
                        sourceComponent: ThemeShadow {
                            kind: "cardShadow"
                            layers: 2
                            cornerRadius: stack.corner
                        }
                    }
                    CachedBookCover {
                        anchors.fill: parent
                        visible: layer.index < stack.covers.length
                        coverUrl: visible ? stack.covers[layer.index] : ""
                        borderRadius: stack.corner
                        outline: layer.front ? "transparent" : stack.rim
                        placeholder: layer.front ? quietPlaceholder : quietBackPlaceholder
                        antialiasing: true
                    }
                    Loader {
                        anchors.fill: parent
                        active: layer.index >= stack.covers.length
                        sourceComponent: placeholderLayer
                    }
                }
            }

            Rectangle { // the tag
                objectName: "stackTag"
                anchors { top: parent.top; left: parent.left; topMargin: 6; leftMargin: 6 }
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
                    text: String(stack.total)
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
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
                text: stack.bar.label
                color: stack.bar.complete ? "#4ADE80" : "#F1F5F9"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }
}
