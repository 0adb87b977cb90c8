import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The generated cover of a cover card: a hue picked by the book's colour seed (darker in the
// dark style), a diagonal gradient, the title and the author. Below 140 px of inner height the
// title keeps to three lines, else four.
Item {
    id: generated

    property string title
    property real radius: 0
    property string author
    property real seed: 0
    // Off once a real cover lies over it.
    property bool showText: true
    readonly property color baseColor: CoverStyle.seedColor(seed, Theme.style === "dark")
    readonly property bool compact: height - 24 < 140

    DiagonalGradient {
        anchors.fill: parent
        radius: generated.radius
        startColor: Theme.fade(generated.baseColor, 0.8)
        endColor: generated.baseColor
    }

    ColumnLayout {
        visible: generated.showText
        anchors.centerIn: parent
        width: parent.width - 24
        height: Math.min(implicitHeight, parent.height - 24)
        spacing: 0
        PlainLabel {
            objectName: "generatedTitle"
            Layout.fillWidth: true
            text: generated.title
            color: "white"
            font.bold: true
            font.pixelSize: 14
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: generated.compact ? 3 : 4
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: "#55000000"
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: generated.compact ? 4 : 8
            visible: generated.author.length > 0
            text: generated.author
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
