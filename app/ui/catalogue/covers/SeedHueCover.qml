import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The generated cover of a cover card: a hue picked by the book's colour seed (darker in the
// dark style), a diagonal gradient, the title and the author. The title takes 14 px, or 13 or
// 12 where that keeps it on one line (12 once it wraps); below 140 px of inner height it keeps to
// three lines, else four. Title and author shrink further where their longest word would not fit
// (a name breaks between words). Laid out by anchors with fixed sizes: a grid shows dozens of
// these at once, and fitting or layouts would lay each text out several times.
Item {
    id: generated

    property string title
    property real radius: 0
    property string author
    property real seed: 0
    // Off once a real cover lies over it.
    property bool showText: true
    // Room kept free at the top for what lies over the cover (a status badge): the texts are
    // centred below it.
    property real topReserve: 0
    readonly property color baseColor: CoverStyle.seedColor(seed, Theme.style === "dark")
    readonly property bool compact: height - topReserve - 24 < 140

    readonly property color startColor: Theme.fade(baseColor, 0.8)
    // The software renderer copies a picture of the gradient (image://gradient) instead of
    // filling the path on every frame.
    readonly property bool gradientPicture: GraphicsInfo.api === GraphicsInfo.Software

    DiagonalGradient {
        visible: !generated.gradientPicture
        anchors.fill: parent
        radius: generated.radius
        startColor: generated.startColor
        endColor: generated.baseColor
    }
    Image {
        visible: generated.gradientPicture
        x: 0
        y: 0
        width: Math.ceil(parent.width)
        height: Math.ceil(parent.height)
        fillMode: Image.Pad
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: Image.AlignTop
        smooth: false
        source: generated.gradientPicture && generated.width > 0 && generated.height > 0
                ? "image://gradient/" + generated.startColor.toString().substring(1) + "/"
                  + generated.baseColor.toString().substring(1) + "/" + generated.width + "/"
                  + generated.height + "/" + generated.radius
                : ""
    }

    Item {
        visible: generated.showText
        readonly property real room: parent.height - generated.topReserve - 24
        x: 12
        y: generated.topReserve + 12 + (room - height) / 2
        width: parent.width - 24
        height: Math.min(titleLabel.height
                         + (authorLabel.visible ? authorLabel.anchors.topMargin + authorLabel.height
                                                : 0),
                         room)
        PlainLabel {
            id: titleLabel
            objectName: "generatedTitle"
            width: parent.width
            text: generated.title
            color: "white"
            // The generated cover's own colours: white on the book's hue, the author at 70 %.
            property bool colorsByDesign: true
            font.bold: true
            font.pixelSize: generated.showText && width > 0
                            ? Math.min(CoverStyle.titlePixelSize(generated.title, Theme.font,
                                                                 width, 14, 12),
                                       CoverStyle.wordsPixelSize(generated.title, Theme.font,
                                                                 true, width - 2, 14, 8))
                            : 14
            horizontalAlignment: Text.AlignHCenter
            // Breaks inside a word only where the word is wider than the line at the smallest size.
            wrapMode: Text.WordWrap
            maximumLineCount: generated.compact ? 3 : 4
            // A book's title on a grid tile: the lines the cover has, then the ellipsis.
            property bool elidesByDesign: true
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: "#55000000"
        }
        PlainLabel {
            id: authorLabel
            anchors.top: titleLabel.bottom
            anchors.topMargin: generated.compact ? 4 : 8
            width: parent.width
            visible: generated.author.length > 0
            text: generated.author
            color: Qt.rgba(1, 1, 1, 0.7)
            property bool colorsByDesign: true
            font.pixelSize: generated.showText && width > 0
                            ? CoverStyle.wordsPixelSize(generated.author, Theme.font, false,
                                                        width - 2, 12, 8)
                            : 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            property bool elidesByDesign: true
            elide: Text.ElideRight
        }
    }
}
