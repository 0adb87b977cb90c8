import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A cover-shaped card: the generated cover, the real cover over it once it loads, the reading
// status badge (which opens the status picker when the card has a status action) and half
// opacity for a book the user does not own. The badge has a band of the card to itself, so it
// never lies over a title or an author: the generated texts are centred below it and a real
// cover is shown whole beneath it.
Item {
    id: card

    property string title
    property string author
    property string coverUrl
    property string readingStatus
    property var badgeInfo: ({})
    property bool owned: true
    property real seed: 0
    property bool usePeerCache: false
    property bool hasStatusAction: false

    signal tapped()
    signal statusTapped()

    opacity: owned ? 1.0 : 0.5
    readonly property real badgeBand: badge.visible ? badge.height + 2 * badge.anchors.margins : 0

    ThemeShadow {
        anchors.fill: parent
        kind: "subtleShadow"
        cornerRadius: 8
    }
    Item {
        anchors.fill: parent

        SeedHueCover {
            anchors.fill: parent
            radius: 8
            title: card.title
            author: card.author
            seed: card.seed
            showText: !realCover.loaded
            topReserve: card.badgeBand
        }
        CachedBookCover {
            id: realCover
            anchors.fill: parent
            anchors.topMargin: card.badgeBand
            // Below a badge the cover is shown whole rather than cropped at its top and bottom,
            // where an author or a title usually stands.
            fit: card.badgeBand > 0 ? "contain" : "cover"
            visible: card.coverUrl.length > 0
            coverUrl: card.coverUrl
            borderRadius: 8
            usePeerCache: card.usePeerCache
            placeholder: null
            errorView: null
            title: card.author.length > 0 ? card.title + ", " + card.author : card.title
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
    StatusBadge {
        id: badge
        objectName: "coverCardStatusBadge"
        visible: card.readingStatus.length > 0
        anchors { top: parent.top; right: parent.right; margins: 8 }
        badgeInfo: card.badgeInfo
        tappable: card.hasStatusAction
        onTapped: card.statusTapped()
    }
}
