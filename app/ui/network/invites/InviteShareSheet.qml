import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The body of the invite sheet: the title, then the QR code beside the library's name and link,
// the note that the invite works everywhere, and copy and share. While loading a spinner; without
// an invite, why not.
ColumnLayout {
    id: body

    property InviteLinkController controller: null
    readonly property bool loading: controller ? controller.loading : true
    readonly property bool hasLink: controller ? controller.link.length > 0 : false

    objectName: "inviteShareSheet"
    spacing: 16

    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("invite_share_title", Texts.language)
        font.family: Theme.text.titleLarge.font.family
        font.pixelSize: Theme.text.titleLarge.font.pixelSize
        font.weight: Font.Bold
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
    }

    BusyIndicator {
        objectName: "inviteShareLoading"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        Layout.bottomMargin: 32
        visible: body.loading
        running: visible
    }

    ColumnLayout {
        objectName: "inviteShareError"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 24
        visible: !body.loading && !body.hasLink
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "wifi_off"
            size: 48
            color: Theme.error
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr("qr_error", Texts.language)
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr("qr_wifi_suggestion", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }

    ColumnLayout {
        objectName: "inviteShareContent"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 24
        visible: !body.loading && body.hasLink
        spacing: 16

        // The code beside the name and link; on a narrow window the code above them.
        GridLayout {
            id: summary
            readonly property bool narrow: body.width < 480
            Layout.fillWidth: true
            columns: narrow ? 1 : 2
            columnSpacing: 16
            rowSpacing: 12
            Rectangle {
                Layout.alignment: summary.narrow ? Qt.AlignHCenter : Qt.AlignTop
                implicitWidth: qr.width + 16
                implicitHeight: qr.height + 16
                radius: 12
                color: "white"
                border.color: Theme.fade(Theme.onSurface, 0.12)
                QrCodeItem {
                    id: qr
                    objectName: "inviteQrCode"
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: implicitHeight
                    side: 120
                    text: body.controller ? body.controller.link : ""
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 6
                PlainLabel {
                    objectName: "inviteShareLibraryName"
                    Layout.fillWidth: true
                    horizontalAlignment: summary.narrow ? Text.AlignHCenter : Text.AlignLeft
                    text: body.controller ? body.controller.libraryName : ""
                    font.family: Theme.text.titleMedium.font.family
                    font.pixelSize: Theme.text.titleMedium.font.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "inviteShareLink"
                    Layout.fillWidth: true
                    horizontalAlignment: summary.narrow ? Text.AlignHCenter : Text.AlignLeft
                    text: body.controller ? body.controller.shownLink : ""
                    font: Theme.text.bodySmall.font
                    color: Theme.primary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: note.implicitHeight + 24
            radius: 12
            color: Theme.fade(Theme.primary, 0.08)
            RowLayout {
                id: note
                anchors { fill: parent; margins: 12 }
                spacing: 10
                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "cell_tower"
                    size: 20
                    color: Theme.primary
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("invite_works_everywhere", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ThemedButton {
                objectName: "copyInviteLinkBtn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "content_copy"
                text: Texts.tr("copy_invite_link", Texts.language)
                onClicked: body.controller.copyLink()
            }
            ThemedButton {
                objectName: "shareInviteLinkBtn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                kind: "outlined"
                iconName: "share"
                text: Texts.tr("share_invite_link", Texts.language)
                onClicked: body.controller.shareLink()
            }
        }
    }
}
