import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// This library's invite as a QR code for a library beside it: what to do, the code, three steps,
// then copy and share the link. The host gives it room to scroll.
ColumnLayout {
    id: view

    property InviteLinkController controller: null
    readonly property bool loading: controller ? controller.loading : true
    readonly property bool hasLink: controller ? controller.link.length > 0 : false

    objectName: "shareContactView"
    spacing: 20

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredHeight: 200
        visible: view.loading
        running: visible
    }

    ColumnLayout {
        objectName: "qrErrorState"
        Layout.fillWidth: true
        visible: !view.loading && !view.hasLink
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
        Layout.fillWidth: true
        visible: !view.loading && view.hasLink
        spacing: 20

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: explanation.implicitHeight + 24
            radius: 12
            color: Theme.fade(Theme.primary, 0.08)
            RowLayout {
                id: explanation
                anchors { fill: parent; margins: 12 }
                spacing: 10
                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "info_outline"
                    size: 20
                    color: Theme.primary
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("show_code_explanation", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: code.width + 24
            implicitHeight: code.height + 24
            radius: 16
            color: "white"
            border.color: Theme.fade(Theme.onSurface, 0.12)
            QrCodeItem {
                id: code
                objectName: "myQrCode"
                anchors.centerIn: parent
                width: implicitWidth
                height: implicitHeight
                side: 200
                text: view.controller ? view.controller.link : ""
            }
        }

        Repeater {
            model: ["show_code_step_1", "show_code_step_2", "show_code_step_3"]
            delegate: RowLayout {
                id: step
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: 14
                    color: Theme.primary
                    PlainLabel {
                        anchors.centerIn: parent
                        text: step.index + 1
                        font: Theme.text.labelLarge.font
                        color: Theme.onPrimary
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr(step.modelData, Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
        }

        Flow {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width
            spacing: 12
            ThemedButton {
                objectName: "copyInviteLinkBtn"
                kind: "outlined"
                iconName: "content_copy"
                text: Texts.tr("copy_invite_link", Texts.language)
                onClicked: view.controller.copyLink()
            }
            ThemedButton {
                objectName: "shareInviteLinkBtn"
                kind: "outlined"
                iconName: "share"
                text: Texts.tr("share_invite_link", Texts.language)
                onClicked: view.controller.shareLink()
            }
        }
    }
}
