import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A cover-shaped card: the generated cover, the real cover over it once it loads, the reading
// status badge (which opens the status picker when the card has a status action) and half
// opacity for a book the user does not own.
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
        }
        CachedBookCover {
            id: realCover
            anchors.fill: parent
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
        objectName: "coverCardStatusBadge"
        visible: card.readingStatus.length > 0
        anchors { top: parent.top; right: parent.right; margins: 8 }
        badgeInfo: card.badgeInfo
        tappable: card.hasStatusAction
        onTapped: card.statusTapped()
    }
}
