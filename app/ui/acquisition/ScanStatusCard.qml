import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The batch so far: the entry added last, the count, and the review button once there is one.
ThemeCard {
    id: card

    required property ScanScreenController controller
    readonly property bool queued: controller !== null && controller.queueLength > 0

    signal review()

    objectName: "statusCard"
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 16; rightMargin: 12 }
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                visible: card.controller !== null && card.controller.lastAddedTitle.length > 0
                spacing: 6
                MaterialIcon { name: "check_circle"; size: 18; color: "#43A047" }
                PlainLabel {
                    objectName: "lastAddedTitle"
                    Layout.fillWidth: true
                    text: card.controller ? card.controller.lastAddedTitle : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.onSurface
                    font: Theme.text.titleSmall.font
                }
            }
            PlainLabel {
                objectName: "addedCount"
                Layout.fillWidth: true
                text: Texts.plural("books_queued_count", card.controller ? card.controller.addedCount : 0,
                                  Texts.language)
                color: Theme.onSurfaceVariant
                font: Theme.text.bodyMedium.font
            }
        }
        ThemedButton {
            objectName: "reviewButton"
            kind: "outlined"
            visible: card.queued
            enabled: card.controller !== null && !card.controller.saving
            iconName: "checklist"
            text: Texts.tr("batch_scan_review", Texts.language)
            onClicked: card.review()
        }
    }
}
