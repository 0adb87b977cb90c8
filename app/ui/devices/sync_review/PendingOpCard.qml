import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One operation a linked device sent: what it changes, when, a glimpse of its content, which
// device sent it, and its two decisions.
ThemeCard {
    id: card

    required property int opId
    required property string operation
    required property string tone
    required property string entityType
    required property string entityId
    required property string time
    required property string payload
    required property string fromText
    required property string accessibleLabel
    signal approveRequested(int id)
    signal rejectRequested(int id)

    objectName: "pendingOp_" + opId
    implicitHeight: column.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleLabel

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            OperationBadge {
                operation: card.operation
                tone: card.tone
            }
            PlainLabel {
                // The core's entity type, shown as it comes.
                property bool outsideText: true
                text: card.entityType
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.titleSmall.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
                Layout.maximumWidth: card.width * 0.45
            }
            PlainLabel {
                text: card.entityId
                font.family: "monospace"
                font.pixelSize: Theme.text.bodySmall.font.pixelSize
                color: Theme.onSurfaceVariant
            }
            Item { Layout.fillWidth: true }
            PlainLabel {
                text: card.time
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
        // At most two lines of the payload, cut with an ellipsis, as the card is laid out.
        PlainLabel {
            objectName: "pendingOpPayload"
            property bool elidesByDesign: true
            Layout.fillWidth: true
            visible: card.payload.length > 0
            text: card.payload
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainLabel {
            Layout.fillWidth: true
            text: card.fromText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.text.bodySmall.font.pixelSize
            font.italic: true
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "rejectOp_" + card.opId
                kind: "text"
                text: Texts.tr("sync_review_reject", Texts.language)
                ToolTip.text: Texts.tr("tooltip_reject_op", Texts.language)
                ToolTip.visible: hovered
                contentItem: PlainLabel {
                    text: parent.text
                    font: parent.font
                    color: Theme.error
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: card.rejectRequested(card.opId)
            }
            ThemedButton {
                objectName: "approveOp_" + card.opId
                tint: "#2E7D32"
                text: Texts.tr("sync_review_approve", Texts.language)
                ToolTip.text: Texts.tr("tooltip_approve_op", Texts.language)
                ToolTip.visible: hovered
                onClicked: card.approveRequested(card.opId)
            }
        }
    }
}
