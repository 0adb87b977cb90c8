import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One entry of the operation log: time, operation, entity and status on one line; a tap shows
// the payload and the error message.
ThemeCard {
    id: card

    required property int entryId
    required property string time
    required property string operationWord
    required property string tone
    required property string entityWord
    required property string entityLabel
    required property string status
    required property string payload
    required property string errorText
    required property bool expanded
    required property string accessibleLabel
    signal toggled(int id)

    readonly property color statusColor: status === "pending" ? "#FFB300"
                                         : status === "applied" ? "#43A047"
                                         : status === "failed" ? "#E53935" : "#9E9E9E"

    // Too narrow for the time, the operation and the entity on one line.
    readonly property bool narrow: width < 520

    objectName: "logEntry_" + entryId
    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.Button
    Accessible.name: accessibleLabel

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.toggled(card.entryId)
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        // A narrow card gives the time a line of its own above the rest, so that the entity
        // keeps room for its words.
        PlainLabel {
            objectName: "logEntryTimeAbove"
            visible: card.narrow
            text: card.time
            font.family: "monospace"
            font.pixelSize: Theme.text.bodySmall.font.pixelSize
            color: Theme.onSurfaceVariant
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                visible: !card.narrow
                text: card.time
                font.family: "monospace"
                font.pixelSize: Theme.text.bodySmall.font.pixelSize
                color: Theme.onSurfaceVariant
            }
            OperationBadge {
                operation: card.operationWord
                tone: card.tone
            }
            PlainLabel {
                objectName: "logEntryEntity"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                text: card.entityWord + "  " + card.entityLabel
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurface
                // Breaks between words; inside one only when a single word is wider than the card.
                wrapMode: Text.WordWrap
            }
            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: card.statusColor
                Accessible.ignored: true
            }
            ToolButton {
                objectName: "logEntryExpand_" + card.entryId
                implicitWidth: 32
                implicitHeight: 32
                PlainToolTip {
                    text: card.expanded ? Texts.tr("tooltip_collapse_details", Texts.language) : Texts.tr("tooltip_expand_details", Texts.language)
                }
                Accessible.name: card.expanded ? Texts.tr("tooltip_collapse_details", Texts.language) : Texts.tr("tooltip_expand_details", Texts.language)
                contentItem: MaterialIcon {
                    name: card.expanded ? "expand_less" : "expand_more"
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onClicked: card.toggled(card.entryId)
            }
        }
        Rectangle {
            objectName: "logEntryPayload"
            Layout.fillWidth: true
            visible: card.expanded && card.payload.length > 0
            implicitHeight: payloadText.implicitHeight + 16
            radius: 6
            color: Theme.fade(Theme.onSurface, Theme.dark ? 0.08 : 0.05)
            TextEdit {
                id: payloadText
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: card.payload
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: Theme.text.bodySmall.font.pixelSize
                color: Theme.onSurface
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: card.expanded && card.errorText.length > 0
            text: card.errorText
            font: Theme.text.bodySmall.font
            color: Theme.error
            wrapMode: Text.WordWrap
        }
    }
}
