import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// An invite from another library: who invites, what the connection offers, connect or decline.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property InviteAcceptanceController controller:
        page ? page.controller as InviteAcceptanceController : null
    readonly property bool connecting: controller ? controller.connecting : false

    objectName: "inviteAcceptanceScreen"
    background: PageGradient {}

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 48, 400)
            x: (scroll.availableWidth - width) / 2
            y: Math.max(24, (scroll.availableHeight - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88
                implicitHeight: 88
                radius: 44
                color: Theme.primaryContainer
                Accessible.role: Accessible.Graphic
                Accessible.name: Texts.tr("invite_library_icon", Texts.language)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "local_library"
                    size: 44
                    color: Theme.onPrimaryContainer
                }
            }
            PlainLabel {
                Layout.topMargin: 24
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.tr("invite_title", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
            }
            PlainLabel {
                objectName: "inviteLibraryName"
                Layout.topMargin: 8
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller ? screen.controller.libraryName : ""
                font.family: Theme.text.headlineMedium.font.family
                font.pixelSize: Theme.text.headlineMedium.font.pixelSize
                font.weight: Font.Bold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.topMargin: 12
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.tr("invite_description", Texts.language)
                font: Theme.text.bodyLarge.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            // Side by side when both fit, else one under the other, centred either way.
            GridLayout {
                readonly property real bothWidth: encryptedBadge.implicitWidth
                                                  + remoteBadge.implicitWidth + columnSpacing
                Layout.topMargin: 20
                Layout.alignment: Qt.AlignHCenter
                columns: bothWidth <= parent.width ? 2 : 1
                columnSpacing: 8
                rowSpacing: 8
                visible: screen.controller && (screen.controller.encrypted
                                               || screen.controller.remoteReady)

                InviteBadge {
                    id: encryptedBadge
                    objectName: "inviteEncryptedBadge"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen.controller ? screen.controller.encrypted : false
                    iconName: "lock"
                    text: Texts.tr("invite_encrypted", Texts.language)
                }
                InviteBadge {
                    id: remoteBadge
                    objectName: "inviteRemoteBadge"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen.controller ? screen.controller.remoteReady : false
                    iconName: "cloud"
                    text: Texts.tr("invite_remote_ready", Texts.language)
                }
            }
            Rectangle {
                objectName: "inviteErrorBox"
                Layout.topMargin: 24
                Layout.fillWidth: true
                visible: screen.controller ? screen.controller.errorText.length > 0 : false
                implicitHeight: errorColumn.implicitHeight + 24
                radius: 12
                color: Theme.errorContainer
                ColumnLayout {
                    id: errorColumn
                    anchors { fill: parent; margins: 12 }
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        MaterialIcon {
                            Layout.alignment: Qt.AlignTop
                            name: screen.controller && screen.controller.keyChanged
                                  ? "vpn_key" : "error_outline"
                            size: 22
                            color: Theme.onErrorContainer
                        }
                        PlainLabel {
                            objectName: "inviteErrorText"
                            Layout.fillWidth: true
                            text: screen.controller ? screen.controller.errorText : ""
                            font: Theme.text.bodyMedium.font
                            color: Theme.onErrorContainer
                            wrapMode: Text.WordWrap
                        }
                    }
                    // The library presents a new key: the user decides whether the saved one goes.
                    ThemedButton {
                        objectName: "inviteRemoveOldPeerButton"
                        Layout.alignment: Qt.AlignRight
                        visible: screen.controller ? screen.controller.keyChanged : false
                        enabled: !screen.connecting
                        kind: "outlined"
                        iconName: "delete_outline"
                        text: Texts.tr("invite_remove_old_peer", Texts.language)
                        onClicked: screen.controller.removeSavedPeer()
                    }
                }
            }
            ThemedButton {
                id: connectButton
                objectName: "inviteConnectButton"
                Layout.topMargin: 28
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !screen.connecting
                iconName: screen.connecting ? "" : "handshake"
                text: Texts.tr(screen.connecting ? "invite_connecting" : "invite_connect",
                               Texts.language)
                onClicked: screen.controller.accept()
                BusyIndicator {
                    objectName: "inviteConnecting"
                    visible: screen.connecting
                    running: visible
                    width: 22
                    height: 22
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left
                              leftMargin: 16 }
                }
            }
            ThemedButton {
                objectName: "inviteDeclineButton"
                Layout.topMargin: 12
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                kind: "outlined"
                enabled: !screen.connecting
                text: Texts.tr("invite_decline", Texts.language)
                onClicked: screen.controller.decline()
            }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
