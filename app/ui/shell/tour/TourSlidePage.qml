import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One slide of the tour, centred, scrolling when the window is short: the icon in a soft white
// circle, the title and the description in white.
Flickable {
    id: slide

    required property var modelData
    required property int index
    // Driven by the screen: the icon grows from nothing with a slight turn.
    property real iconScale: 1
    property real iconRotation: 0

    width: ListView.view ? ListView.view.width : implicitWidth
    height: ListView.view ? ListView.view.height : implicitHeight
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    clip: true

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.min(slide.width - 64, 560)
        spacing: 0
        y: Math.max(24, (slide.contentHeight - implicitHeight) / 2)

        Item {
            width: parent.width
            height: 140 + 48

            ThemeShadow {
                kind: "elevatedShadow"
                x: circle.x
                y: circle.y
                width: circle.width
                height: circle.height
                cornerRadius: circle.radius
                scale: circle.scale
            }
            Rectangle {
                id: circle
                width: 140
                height: 140
                radius: 70
                anchors.horizontalCenter: parent.horizontalCenter
                color: Qt.rgba(1, 1, 1, 0.2)
                scale: slide.iconScale
                rotation: slide.iconRotation * 180 / Math.PI

                MaterialIcon {
                    objectName: "slideIcon"
                    anchors.centerIn: parent
                    name: slide.modelData.icon
                    size: 70
                    color: "white"
                }
            }
        }
        PlainLabel {
            objectName: "slideTitle"
            width: parent.width
            text: Texts.tr(slide.modelData.titleKey, Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 32 * Theme.textScale
            font.bold: true
            color: "white"
            // The tour's slides are white on their own gradients.
            property bool colorsByDesign: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 20 }
        PlainLabel {
            objectName: "slideDescription"
            width: parent.width
            text: Texts.tr(slide.modelData.descriptionKey, Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 19 * Theme.textScale
            lineHeight: 1.6
            color: Qt.rgba(1, 1, 1, 0.9)
            property bool colorsByDesign: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
