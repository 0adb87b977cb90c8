import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The login page: the local password form, or the server form with its two-factor step.
Page {
    id: login

    property RoutePage page
    property AppRouter router
    readonly property LoginController controller: page ? page.controller as LoginController : null

    objectName: "loginScreen"
    onControllerChanged: {
        if (controller)
            controller.start()
    }

    background: HeaderGradient {}

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(login.width - 32, 400)
        spacing: 16

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "menu_book"
            size: 48
            color: "white"
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: Texts.tr("app_title", Texts.language)
            font: Theme.text.displayMedium.font
            color: "white"
        }

        Pane {
            Layout.fillWidth: true
            padding: 24
            background: ThemeCard {}

            ColumnLayout {
                anchors.fill: parent
                spacing: 12

                PlainLabel {
                    text: Texts.tr("login_title", Texts.language)
                    font: Theme.text.titleLarge.font
                    color: Theme.text.titleLarge.color
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: login.controller ? login.controller.subtitle : ""
                    wrapMode: Text.WordWrap
                    color: Theme.onSurfaceVariant
                }
                PlainLabel {
                    objectName: "loginError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: login.controller ? (login.controller.storeError || login.controller.error) : ""
                    color: Theme.error
                    wrapMode: Text.WordWrap
                }
                AppTextField {
                    id: username

                    objectName: "usernameField"
                    Layout.fillWidth: true
                    visible: login.controller ? !login.controller.localPasswordMode : false
                    placeholderText: Texts.tr("username", Texts.language)
                    onAccepted: password.forceActiveFocus()
                }
                RowLayout {
                    Layout.fillWidth: true

                    AppTextField {
                        id: password

                        objectName: "passwordField"
                        Layout.fillWidth: true
                        placeholderText: Texts.tr("password", Texts.language)
                        echoMode: reveal.checked ? TextInput.Normal : TextInput.Password
                        onAccepted: login.controller.submit(username.text, text)
                    }
                    ToolButton {
                        id: reveal

                        checkable: true
                        text: checked ? "visibility_off" : "visibility"
                        font.family: "Material Icons"
                        PlainToolTip { text: Texts.tr("tooltip_toggle_password", Texts.language) }
                    }
                }
                AppTextField {
                    id: code

                    objectName: "mfaCodeField"
                    Layout.fillWidth: true
                    visible: login.controller ? login.controller.mfaRequired : false
                    placeholderText: Texts.tr("enter_mfa_code", Texts.language)
                    maximumLength: 6
                    inputMethodHints: Qt.ImhDigitsOnly
                    onAccepted: login.controller.submitMfa(text)
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: login.controller ? login.controller.mfaError : ""
                    color: Theme.error
                }
                ThemedButton {
                    objectName: "loginButton"
                    Layout.fillWidth: true
                    enabled: login.controller ? !login.controller.loading : false
                    text: login.controller && login.controller.mfaRequired
                          ? Texts.tr("verify", Texts.language)
                          : Texts.tr("login_btn", Texts.language)
                    onClicked: {
                        if (login.controller.mfaRequired)
                            login.controller.submitMfa(code.text)
                        else
                            login.controller.submit(username.text, password.text)
                    }
                }
                // Back from the code step to the first one.
                ThemedButton {
                    objectName: "mfaCancelButton"
                    Layout.fillWidth: true
                    kind: "text"
                    visible: login.controller ? login.controller.mfaRequired : false
                    text: Texts.tr("cancel", Texts.language)
                    onClicked: {
                        code.text = ""
                        login.controller.cancelMfa()
                    }
                }
                Button {
                    objectName: "retryButton"
                    Layout.fillWidth: true
                    visible: login.controller ? login.controller.storeError.length > 0 : false
                    text: Texts.tr("retry", Texts.language)
                    onClicked: login.controller.retry()
                }
            }
        }

        Button {
            objectName: "serverSettingsButton"
            Layout.alignment: Qt.AlignHCenter
            visible: login.controller ? !login.controller.localPasswordMode : false
            flat: true
            text: Texts.tr("server_settings_title", Texts.language)
            onClicked: serverSheet.open()
        }
        PlainLabel {
            id: serverNoticeLabel

            objectName: "serverNotice"
            Layout.alignment: Qt.AlignHCenter
            color: "white"
            visible: text.length > 0
        }
    }

    Connections {
        target: login.controller
        function onServerChanged(notice) {
            serverSheet.close()
            serverNoticeLabel.text = notice
        }
    }

    Drawer {
        id: serverSheet

        objectName: "serverSheet"
        edge: Qt.BottomEdge
        width: login.width
        height: sheetColumn.implicitHeight + 48
        background: Rectangle {
            color: Theme.bottomSheet.background
            radius: Theme.bottomSheet.radius
            border.width: Theme.bottomSheet.borderWidth
            border.color: Theme.bottomSheet.borderColor
        }
        onOpened: serverUrl.text = login.controller ? login.controller.serverUrl : ""

        ColumnLayout {
            id: sheetColumn

            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            PlainLabel {
                text: Texts.tr("server_settings_title", Texts.language)
                font: Theme.text.titleLarge.font
                color: Theme.text.titleLarge.color
            }
            // The field's label above it, shown while typing too (a tip would go with the
            // pointer).
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("server_url_label", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurfaceVariant
            }
            AppTextField {
                id: serverUrl

                objectName: "serverUrlField"
                Layout.fillWidth: true
                placeholderText: "http://localhost:8000"
                Accessible.name: Texts.tr("server_url_label", Texts.language)
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: login.controller ? login.controller.serverError : ""
                color: Theme.error
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true

                ThemedButton {
                    objectName: "newServerSetupButton"
                    kind: "text"
                    text: Texts.tr("new_server_setup", Texts.language)
                    onClicked: {
                        serverSheet.close()
                        login.controller.newServerSetup()
                    }
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    kind: "text"
                    text: Texts.tr("cancel", Texts.language)
                    onClicked: serverSheet.close()
                }
                ThemedButton {
                    objectName: "saveServerButton"
                    text: Texts.tr("save", Texts.language)
                    onClicked: login.controller.saveServer(serverUrl.text)
                }
            }
        }
    }

    PlainLabel {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 12
        text: login.controller ? login.controller.version : ""
        color: "white"
        opacity: 0.7
    }
}
