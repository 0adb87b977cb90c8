import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The installation that takes a copy: the other one's code and address, the check code both
// screens must show, then the copy with the step it is at.
Item {
    id: view

    required property LinkDeviceController controller

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 40, 440)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 16 }

            LinkDeviceHeading {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                iconName: "download_for_offline"
                tint: Theme.dark ? "#81C784" : "#2E7D32"
                title: Texts.tr("link_device_join_title", Texts.language)
                description: Texts.tr("link_device_join_desc", Texts.language)
            }

            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("link_device_pairing_code", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurfaceVariant
            }
            FormTextField {
                objectName: "linkDeviceCodeField"
                Layout.fillWidth: true
                text: view.controller.codeInput
                placeholderText: Texts.tr("link_device_pairing_code_hint", Texts.language)
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 12
                font.pixelSize: 24
                font.weight: Font.DemiBold
                font.letterSpacing: 6
                input.horizontalAlignment: TextEdit.AlignHCenter
                enabled: !view.controller.isLinking
                leading: MaterialIcon { name: "lock"; size: 22; color: Theme.onSurfaceVariant; width: 36; horizontalAlignment: Text.AlignHCenter }
                onEdited: text => view.controller.codeInput = text
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: Texts.tr("link_device_host_ip", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurfaceVariant
            }
            FormTextField {
                objectName: "linkDeviceHostField"
                Layout.fillWidth: true
                text: view.controller.hostInput
                placeholderText: Texts.tr("link_device_host_ip_hint", Texts.language)
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !view.controller.isLinking
                leading: MaterialIcon { name: "computer"; size: 22; color: Theme.onSurfaceVariant; width: 36; horizontalAlignment: Text.AlignHCenter }
                onEdited: text => view.controller.hostInput = text
                onAccepted: view.controller.link()
            }

            CheckCodePanel {
                objectName: "linkDeviceJoinCheck"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: view.controller.stage === "check"
                code: view.controller.joinCheckCode
                instruction: view.controller.joinCheckText
                rejectLabel: Texts.tr("cancel", Texts.language)
                onConfirmed: view.controller.confirmJoin()
                onRejected: view.controller.rejectJoin()
            }
            ColumnLayout {
                objectName: "linkDeviceProgress"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: view.controller.isLinking && view.controller.stage !== "check"
                spacing: 10
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: view.controller.stage !== "unknown" || view.controller.isAsking
                    running: parent.visible && visible
                }
                PlainLabel {
                    objectName: "linkDeviceStage"
                    Layout.fillWidth: true
                    text: view.controller.stageText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
                ThemedButton {
                    objectName: "linkDeviceAskAgain"
                    Layout.alignment: Qt.AlignHCenter
                    visible: view.controller.stage === "unknown" && !view.controller.isAsking
                    // Outlined: linking is the view's filled action.
                    kind: "outlined"
                    iconName: "refresh"
                    text: Texts.tr("link_device_ask_again", Texts.language)
                    onClicked: view.controller.askAgain()
                }
            }
            ThemedButton {
                objectName: "linkDeviceVerifyLink"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: !view.controller.isLinking
                iconName: "link"
                tint: Theme.dark ? "#388E3C" : "#2E7D32"
                text: Texts.tr("link_device_verify_link", Texts.language)
                onClicked: view.controller.link()
            }
            PlainLabel {
                objectName: "linkDeviceWarning"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: view.controller.warningText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: Theme.text.bodySmall.font
                color: Theme.error
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
}
