import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The MCP integration: its switch and, while it is on, the button that copies the client
// configuration with a line on where it goes.
Rectangle {
    id: card

    required property SettingsController controller

    objectName: "mcpCard"
    implicitHeight: column.implicitHeight
    radius: 12
    color: "transparent"

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right }
        spacing: 10

        ModuleSwitchRow {
            objectName: "moduleSwitch_mcp_integration"
            Layout.fillWidth: true
            iconName: "extension"
            title: Texts.tr("mcp_integration", Texts.language)
            subtitle: Texts.tr("mcp_description", Texts.language)
            value: card.controller.mcpEnabled
            onToggledTo: on => card.controller.toggleModule("mcp_integration", on)
        }
        Button {
            id: copyButton
            objectName: "copyMcpConfig"
            Layout.alignment: Qt.AlignHCenter
            visible: card.controller.mcpEnabled
            leftPadding: 18
            rightPadding: 18
            onClicked: card.controller.copyMcpConfig()
            contentItem: RowLayout {
                spacing: 8
                MaterialIcon { name: "content_copy"; size: 18; color: "white" }
                PlainLabel {
                    text: Texts.tr("copy_mcp_config", Texts.language)
                    font: Theme.text.labelLarge.font
                    color: "white"
                }
            }
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: copyButton.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            visible: card.controller.mcpEnabled
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr("mcp_instructions", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.text.bodySmall.pixelSize
            font.italic: true
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
