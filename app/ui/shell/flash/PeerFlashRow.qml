import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A library asking to connect: its name, a button to the requests page, and dismiss.
Item {
    id: row

    required property FlashBarController controller
    required property var peer

    objectName: "peerFlash_" + peer.peerId
    implicitHeight: 52
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    FlashCardFace { anchors.fill: parent }
    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 6 }
        spacing: 10
        FlashIconBadge { icon: "person_add" }
        // One line cut with an ellipsis, as the row is laid out.
        PlainLabel {
            id: label
            property bool elidesByDesign: true
            Layout.fillWidth: true
            text: Texts.tr("flash_peer_pending", Texts.language) + " " + row.peer.name
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Button {
            objectName: "peerReview_" + row.peer.peerId
            flat: true
            padding: 6
            text: Texts.tr("flash_peer_review", Texts.language)
            onClicked: row.controller.reviewPeers()
            Layout.alignment: Qt.AlignVCenter
            topInset: 0
            bottomInset: 0
            contentItem: PlainLabel {
                // The action's primary colour is the theme's.
                property bool colorsByDesign: true
                text: Texts.tr("flash_peer_review", Texts.language)
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
        FlashCloseButton {
            objectName: "peerDismiss_" + row.peer.peerId
            onClicked: row.controller.dismissPeer(row.peer.peerId)
        }
    }
}
