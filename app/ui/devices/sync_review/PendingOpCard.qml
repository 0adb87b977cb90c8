import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One operation a linked device sent: the row of this device it would change, in words, what
// changes (for a conflict both versions), what a delete takes with it, why it waits when it
// does, which device sent it, and its two decisions.
ThemeCard {
    id: card

    required property int opId
    required property string operationWord
    required property string tone
    required property string entityType
    required property string time
    required property string payload
    required property string fromText
    required property string accessibleLabel
    required property string reviewState
    required property string headline
    required property string subline
    required property string reason
    required property string reasonDetail
    required property var changes
    required property string hereLabel
    required property string incomingLabel
    required property string goesWith
    required property string approveLabel
    required property string rejectLabel
    required property bool canApprove
    signal approveRequested(int id)
    signal rejectRequested(int id)

    readonly property bool conflict: reviewState === "conflict"
    readonly property bool held: reviewState === "held"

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
                operation: card.operationWord
                tone: card.tone
            }
            PlainLabel {
                // Translated for the types the page knows; another shows as the core names it.
                property bool outsideText: true
                text: card.entityType
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.titleSmall.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            PlainLabel {
                text: card.time
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
        // The row in words: a book's title (its author below), a contact's name…
        PlainLabel {
            objectName: "pendingOpHeadline"
            property bool outsideText: true
            property bool elidesByDesign: true
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.headline
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainLabel {
            objectName: "pendingOpSubline"
            property bool outsideText: true
            property bool elidesByDesign: true
            Layout.fillWidth: true
            Layout.topMargin: -4
            visible: text.length > 0
            text: card.subline
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        // Only for an operation the core could name nothing of: at most two lines of it.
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
        PendingOpReason {
            Layout.fillWidth: true
            visible: card.reason.length > 0
            text: card.reason
            detail: card.reasonDetail
            held: card.held
            conflict: card.conflict
        }
        Repeater {
            model: card.changes
            delegate: PendingOpChange {
                required property var modelData
                Layout.fillWidth: true
                label: modelData.label
                here: modelData.here
                incoming: modelData.incoming
                conflict: card.conflict
                hereLabel: card.hereLabel
                incomingLabel: card.incomingLabel
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: card.goesWith.length > 0
            spacing: 6
            MaterialIcon {
                name: "delete_sweep"
                size: 18
                color: Theme.error
                Layout.alignment: Qt.AlignTop
            }
            PlainLabel {
                objectName: "pendingOpGoesWith"
                Layout.fillWidth: true
                text: card.goesWith
                font: Theme.text.bodySmall.font
                color: Theme.error
                wrapMode: Text.WordWrap
            }
        }
        PlainLabel {
            property bool elidesByDesign: true
            Layout.fillWidth: true
            text: card.fromText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.text.bodySmall.font.pixelSize
            font.italic: true
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        // The two decisions, side by side at the end, one above the other when they do not fit.
        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            ThemedButton {
                objectName: "approveOp_" + card.opId
                width: Math.min(implicitWidth, parent.width)
                tint: "#2E7D32"
                enabled: card.canApprove
                text: card.approveLabel
                PlainToolTip { text: Texts.tr("tooltip_approve_op", Texts.language) }
                onClicked: card.approveRequested(card.opId)
            }
            ThemedButton {
                objectName: "rejectOp_" + card.opId
                width: Math.min(implicitWidth, parent.width)
                kind: card.conflict ? "outlined" : "text"
                ink: card.conflict ? Theme.onSurface : Theme.error
                text: card.rejectLabel
                PlainToolTip { text: Texts.tr("tooltip_reject_op", Texts.language) }
                onClicked: card.rejectRequested(card.opId)
            }
        }
    }
}
