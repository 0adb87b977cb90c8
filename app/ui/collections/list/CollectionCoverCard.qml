import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A card of the collections tab: the collection's stacked covers with its own counts, or, when
// none of its books has a stored cover, a gradient placeholder in a colour of its name; the
// name under it. It shrinks while pressed; a tap opens the collection, a long press deletes it.
ScaleOnTap {
    id: card

    property string name
    property var covers: []
    property int total: 0
    property int owned: 0
    property color placeholderColor: "#6A6A8A"
    property string accessibleName

    pressedScale: 0.93
    duration: 120
    easingType: Easing.OutQuad
    longPressEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: card.tapped()

    ColumnLayout {
        width: card.width
        height: card.height
        spacing: 8

        Item {
            id: picture
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                active: card.covers.length > 0
                sourceComponent: StackedCovers {
                    covers: card.covers
                    total: card.total
                    owned: card.owned
                }
            }

            Loader { // the placeholder of a collection without covers
                readonly property real boxWidth: 0.94 * picture.width
                readonly property real boxHeight: Math.min(0.94 * picture.height, boxWidth / 0.67)
                active: card.covers.length === 0
                x: (picture.width - boxWidth) / 2
                y: (picture.height - boxHeight) / 2
                width: boxWidth
                height: boxHeight
                sourceComponent: Item {
                    ThemeShadow {
                        anchors.fill: parent
                        kind: "subtleShadow"
                        layers: 3
                        cornerRadius: 10
                    }
                    CollectionPlaceholder {
                        anchors.fill: parent
                        color: card.placeholderColor
                    }
                }
            }
        }

        PlainLabel {
            objectName: "collectionCardName"
            Layout.fillWidth: true
            text: card.name
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.text.titleSmall.font
            color: Theme.onSurface
        }
    }
}
