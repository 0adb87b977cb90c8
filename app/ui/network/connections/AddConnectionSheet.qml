import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The ways to add a connection: a contact by hand, another library's invite code scanned, this
// library's own code, or its invite link shared. Ends with the entry's id, or nothing.
BottomSheet {
    id: sheet

    objectName: "addConnectionSheet"

    ColumnLayout {
        width: sheet.width
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 4
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 12
                color: Theme.fade("#009688", Theme.dark ? 0.3 : 0.12)
                MaterialIcon { anchors.centerIn: parent; name: "people"; size: 22; color: "#009688" }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("add_connection_title", Texts.language)
                wrapMode: Text.WordWrap
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 12
            ConnectionActionCard {
                objectName: "actionEnterManually"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "edit"
                color: "#FF9800"
                text: Texts.tr("enter_manually", Texts.language)
                onClicked: sheet.finish("enter_manually")
            }
            ConnectionActionCard {
                objectName: "actionScanQr"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "qr_code_scanner"
                color: "#2196F3"
                text: Texts.tr("scan_qr_code", Texts.language)
                onClicked: sheet.finish("scan_qr_code")
            }
            ConnectionActionCard {
                objectName: "actionShowMyCode"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "qr_code"
                color: "#9C27B0"
                text: Texts.tr("show_my_code", Texts.language)
                onClicked: sheet.finish("show_my_code")
            }
        }
        Button {
            id: shareButton
            objectName: "actionShareInviteLink"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            flat: true
            text: Texts.tr("share_invite_link", Texts.language)
            onClicked: sheet.finish("share_invite_link")
            contentItem: Item {
                implicitHeight: 24
                RowLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    MaterialIcon { name: "share"; size: 18; color: Theme.primary }
                    PlainLabel {
                        text: shareButton.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                }
            }
            background: Rectangle {
                radius: 24
                implicitHeight: 48
                color: shareButton.hovered ? Theme.fade(Theme.primary, 0.06) : "transparent"
                border.width: 1
                border.color: Theme.fade(Theme.primary, 0.5)
            }
        }
    }
}
