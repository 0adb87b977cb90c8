pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Every library asking to connect in this run, newest first; it follows the notices while open
// and closes when the last one is dismissed.
Dialog {
    id: dialog

    required property FlashBarController controller

    objectName: "peerConnectionsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 460)
    modal: true
    title: Texts.tr("flash_peer_dialog_title", Texts.language)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 8
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
    }

    contentItem: ListView {
        id: list
        implicitHeight: count === 0 ? 32 : Math.min(contentHeight, 360)
        clip: true
        model: dialog.controller.allPeers
        delegate: ColumnLayout {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view.width
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                visible: entry.index > 0
                color: Theme.divider.color
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 10
                MaterialIcon { name: "person_add"; size: 22; color: Theme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("flash_peer_pending_hint", Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
                Button {
                    flat: true
                    padding: 6
                    text: Texts.tr("flash_peer_review", Texts.language)
                    Layout.alignment: Qt.AlignVCenter
                    topInset: 0
                    bottomInset: 0
                    contentItem: PlainLabel {
                        text: Texts.tr("flash_peer_review", Texts.language)
                        verticalAlignment: Text.AlignVCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                    onClicked: {
                        dialog.close()
                        dialog.controller.reviewPeers()
                    }
                }
                AbstractButton {
                    objectName: "peerDialogDismiss_" + entry.modelData.peerId
                    implicitWidth: 28
                    implicitHeight: 28
                    ToolTip.text: Texts.tr("flash_dismiss_tooltip", Texts.language)
                    Accessible.name: Texts.tr("flash_dismiss_tooltip", Texts.language)
                    ToolTip.visible: hovered
                    contentItem: MaterialIcon { name: "close"; size: 16; color: Theme.onSurfaceVariant }
                    onClicked: {
                        dialog.controller.dismissPeer(entry.modelData.peerId)
                        if (dialog.controller.allPeers.length === 0)
                            dialog.close()
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "peerDismissAll"
            kind: "text"
            text: Texts.tr("flash_peer_dismiss_all", Texts.language)
            onClicked: {
                dialog.controller.dismissAllPeers()
                dialog.close()
            }
        }
        ThemedButton {
            objectName: "peerDialogClose"
            text: Texts.tr("close", Texts.language)
            onClicked: dialog.close()
        }
    }
}
