import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The cover drawn for a book without one (and under a real one while it loads): one of eight
// colours picked by the book's title and id, the title, the author and a faint book icon.
Item {
    id: generated

    property string title
    property real radius: 0
    property string author
    property var bookId: null
    property real titleSize: 16
    property int titleLines: 3
    property real authorSize: 12
    property real iconSize: 32
    // Off once a real cover lies over it.
    property bool showText: true
    // Room kept free at the top for what lies over the cover (a status badge): the texts are
    // centred below it.
    property real topReserve: 0
    readonly property color baseColor: CoverStyle.generatedColor(title, bookId)

    DiagonalGradient {
        anchors.fill: parent
        radius: generated.radius
        startColor: generated.baseColor
        endColor: Theme.fade(generated.baseColor, 0.6)
    }

    ColumnLayout {
        objectName: "generatedCoverText"
        visible: generated.showText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: generated.topReserve / 2
        width: parent.width - 24
        spacing: 0
        PlainLabel {
            Layout.fillWidth: true
            text: generated.title
            color: "white"
            // The generated cover's own colours: white on one of its eight colours, the author
            // at 70 %.
            property bool colorsByDesign: true
            font.bold: true
            font.pixelSize: generated.titleSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: generated.titleLines
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: "#40000000"
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: generated.author.length > 0
            text: generated.author
            color: Qt.rgba(1, 1, 1, 0.7)
            property bool colorsByDesign: true
            font.italic: true
            font.pixelSize: generated.authorSize
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            name: "menu_book"
            size: generated.iconSize
            color: Qt.rgba(1, 1, 1, 0.2)
        }
    }
}
