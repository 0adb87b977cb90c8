import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Google Books' advanced options: the key field (masked; with a key stored it shows a fixed run
// of bullets, never the key) with its save button, and the link to the provider's page on keys.
Rectangle {
    id: options

    required property SearchSourcesEditor editor

    objectName: "googleBooksOptions"
    implicitHeight: column.implicitHeight
    radius: 12
    color: Theme.fade(Theme.onSurface, 0.025)
    border.width: 1
    border.color: Theme.divider.color
    clip: true

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right }
        spacing: 0

        AbstractButton {
            id: header
            objectName: "googleBooksAdvancedToggle"
            Layout.fillWidth: true
            implicitHeight: 48
            leftPadding: 12
            rightPadding: 8
            hoverEnabled: true
            onClicked: options.editor.setAdvancedExpanded(!options.editor.advancedExpanded)
            Accessible.name: Texts.tr("google_books_advanced_options", Texts.language)
            background: Rectangle {
                radius: 12
                color: header.hovered ? Theme.fade(Theme.onSurface, 0.04) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 10
                MaterialIcon { name: "vpn_key"; size: 20; color: Theme.onSurfaceVariant }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("google_books_advanced_options", Texts.language)
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                MaterialIcon {
                    name: "expand_more"
                    size: 22
                    color: Theme.onSurfaceVariant
                    rotation: options.editor.advancedExpanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.topMargin: 4
            visible: options.editor.advancedExpanded
            spacing: 8

            Rectangle {
                Layout.fillWidth: true
                // The box of every text field (AppTextField), with its label inside.
                implicitHeight: 56
                radius: Theme.input.radius
                color: Theme.input.fill
                border.width: keyInput.activeFocus ? Theme.input.focusedWidth
                                                   : Theme.input.borderWidth
                border.color: keyInput.activeFocus ? Theme.input.focusedColor
                                                   : Theme.input.borderColor

                RowLayout {
                    anchors { fill: parent; leftMargin: Theme.input.paddingH; rightMargin: 4 }
                    spacing: 4
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 0
                        PlainLabel {
                            text: Texts.tr("google_api_key_label", Texts.language)
                            font: Theme.text.bodySmall.font
                            color: keyInput.activeFocus ? Theme.primary : Theme.onSurfaceVariant
                        }
                        TextField {
                            id: keyInput
                            objectName: "googleKeyField"
                            Layout.fillWidth: true
                            background: null
                            leftPadding: 0
                            rightPadding: 0
                            topPadding: 2
                            bottomPadding: 2
                            text: options.editor.keyMask
                            color: Theme.onSurface
                            font: Theme.text.bodyLarge.font
                            echoMode: TextInput.Password
                            passwordCharacter: "•"
                            placeholderText: "AIzaSy…"
                            placeholderTextColor: Theme.input.hint.color
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                | Qt.ImhNoAutoUppercase
                            onAccepted: options.editor.saveKey(text)
                            // Typing replaces the bullets of a stored key, never adds to them.
                            onActiveFocusChanged: if (activeFocus && options.editor.keyPresent)
                                                      selectAll()
                        }
                    }
                    ToolButton {
                        objectName: "googleKeySave"
                        enabled: !options.editor.savingKey
                        Accessible.name: Texts.tr("save", Texts.language)
                        PlainToolTip { text: Texts.tr("save", Texts.language); delay: 600 }
                        contentItem: MaterialIcon {
                            name: "save"
                            size: 22
                            color: parent.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.3)
                        }
                        onClicked: options.editor.saveKey(keyInput.text)
                    }
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: Texts.tr("google_api_key_helper", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AbstractButton {
                objectName: "googleKeyHelpLink"
                Layout.leftMargin: 2
                hoverEnabled: true
                onClicked: options.editor.openKeyHelp()
                Accessible.role: Accessible.Link
                Accessible.name: Texts.tr("google_books_api_key_help_link", Texts.language)
                contentItem: RowLayout {
                    spacing: 6
                    MaterialIcon { name: "open_in_new"; size: 16; color: Theme.primary }
                    PlainLabel {
                        text: Texts.tr("google_books_api_key_help_link", Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.text.bodySmall.pixelSize
                        font.underline: true
                        color: Theme.primary
                    }
                }
            }
        }
    }

    Connections {
        target: options.editor
        function onKeyFieldReset() { keyInput.text = options.editor.keyMask }
    }
}
