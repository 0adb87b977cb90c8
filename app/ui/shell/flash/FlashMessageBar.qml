pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The banners above the page: the registered flashes for this location, the three newest peer
// notices and a row for the others. Takes no room when there is nothing to show, or while
// `allowed` is false.
ColumnLayout {
    id: bar

    required property FlashBarController controller
    property bool keepClearOfTopInset: false
    property bool allowed: true
    readonly property bool empty: controller.flashes.length === 0 && controller.peerRows.length === 0

    objectName: "flashMessageBar"
    spacing: 8
    visible: allowed && !empty

    Item { Layout.preferredHeight: 0 }

    Repeater {
        model: bar.controller.flashes
        delegate: Item {
            id: card
            required property var modelData
            objectName: "flash_" + modelData.id
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: body.implicitHeight + 24
            Accessible.role: Accessible.AlertMessage
            Accessible.name: modelData.id

            FlashCardFace { anchors.fill: parent }
            Loader {
                id: body
                // Bodies keep their first line clear of the close button.
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                source: card.modelData.body
                onLoaded: {
                    item.controller = bar.controller
                    item.flashId = card.modelData.id
                }
            }
            FlashCloseButton {
                objectName: "flashClose_" + card.modelData.id
                anchors { top: parent.top; right: parent.right; margins: 6 }
                onClicked: bar.controller.dismiss(card.modelData.id)
            }
        }
    }

    Repeater {
        model: bar.controller.peerRows
        delegate: PeerFlashRow {
            required property var modelData
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            controller: bar.controller
            peer: modelData
        }
    }

    AbstractButton {
        objectName: "peerSeeMoreRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: bar.controller.morePeers > 0
        implicitHeight: 36
        Accessible.name: Texts.tr("flash_peer_see_more_semantic", Texts.language)
        onClicked: peerDialog.open()
        background: FlashCardFace { bgAlpha: 0.7 }
        contentItem: PlainLabel {
            // The row's primary colour is the theme's.
            property bool colorsByDesign: true
            text: Texts.plural("flash_peers_more_count", bar.controller.morePeers, Texts.language)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.primary
        }
    }

    Item { Layout.preferredHeight: 0 }

    PeerConnectionsDialog {
        id: peerDialog
        controller: bar.controller
    }
}
