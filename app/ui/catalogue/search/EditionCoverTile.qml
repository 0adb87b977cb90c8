import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The cover of an online result: a coloured tile with the title's first letter, the cover image
// over it once it loads (the tile stays when it never does), and the catalogue's badge in the
// lower right corner. `tile` is {tileColor, letter, coverUrl, hasSource, sourceLabel, sourceColor}.
Item {
    id: cover

    required property var tile
    property real radius: 8
    property real letterSize: 20
    property real badgeFontSize: 11

    DiagonalGradient {
        anchors.fill: parent
        radius: cover.radius
        startColor: cover.tile.tileColor
        endColor: Theme.fade(cover.tile.tileColor, 0.7)
    }
    PlainLabel {
        anchors.centerIn: parent
        text: cover.tile.letter
        color: "white"
        font.bold: true
        font.pixelSize: cover.letterSize
    }
    CachedBookCover {
        anchors.fill: parent
        visible: cover.tile.coverUrl.length > 0
        coverUrl: cover.tile.coverUrl
        borderRadius: cover.radius
        placeholder: null
        errorView: null
    }
    Rectangle {
        objectName: "sourceBadge"
        visible: cover.tile.hasSource
        anchors { right: parent.right; bottom: parent.bottom; margins: 3 }
        implicitWidth: badge.implicitWidth + 8
        implicitHeight: badge.implicitHeight + 2
        radius: 2
        color: cover.tile.sourceColor
        layer.enabled: true
        PlainLabel {
            id: badge
            anchors.centerIn: parent
            text: cover.tile.sourceLabel
            color: "white"
            font.bold: true
            font.pixelSize: cover.badgeFontSize
        }
    }
}
