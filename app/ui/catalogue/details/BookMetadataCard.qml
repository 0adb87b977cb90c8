pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The metadata card of a book's page: year and publisher, ISBN and status, rating and pages,
// price and reading dates, then the book's shelves and collections as chips.
ThemeCard {
    id: card

    required property BookDetailsController controller
    readonly property var items: controller ? controller.metadata : []
    readonly property var status: controller ? controller.status : ({})

    function itemOf(key) {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].key === key)
                return items[i]
        }
        return null
    }

    implicitHeight: body.implicitHeight + 40

    component Caption: PlainLabel {
        font.family: Theme.text.labelMedium.font.family
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 0.6
        color: Theme.onSurfaceVariant
    }
    component MetaItem: ColumnLayout {
        id: cell
        property var entry: null
        visible: entry !== null
        spacing: 4
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Caption { text: cell.entry ? cell.entry.label : "" }
        PlainLabel {
            Layout.fillWidth: true
            text: cell.entry ? cell.entry.value : ""
            font: Theme.text.bodyLarge.font
            color: Theme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.outlineVariant
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 16

        RowLayout {
            spacing: 16
            MetaItem { objectName: "metadataYear"; entry: card.itemOf("year") }
            MetaItem { objectName: "metadataPublisher"; entry: card.itemOf("publisher") }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            MetaItem { objectName: "metadataIsbn"; entry: card.itemOf("isbn") }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 6
                Caption { text: card.itemOf("status") ? card.itemOf("status").label : "" }
                AbstractButton {
                    id: chip
                    objectName: "statusChip"
                    readonly property color tint: card.status.color ?? Theme.onSurfaceVariant
                    // A long status in a narrow card takes a second line inside the chip.
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    implicitHeight: Math.max(34, chipRow.implicitHeight + 10)
                    implicitWidth: chipRow.implicitWidth + 24
                    leftPadding: 12
                    rightPadding: 12
                    hoverEnabled: true
                    background: Rectangle {
                        radius: 17
                        color: Theme.fade(chip.tint, chip.hovered ? 0.18 : 0.12)
                        border.width: 1
                        border.color: Theme.fade(chip.tint, 0.3)
                    }
                    contentItem: RowLayout {
                        id: chipRow
                        spacing: 6
                        MaterialIcon { name: card.status.icon ?? "help_outline"; size: 18; color: chip.tint }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: card.status.label ?? "-"
                            wrapMode: Text.WordWrap
                            font: Theme.text.labelLarge.font
                            // The status's hue, deep enough to read on its tint.
                            color: Theme.readableOn(chip.tint,
                                                    Qt.tint(Theme.card.background,
                                                            Theme.fade(chip.tint, 0.12)))
                        }
                        MaterialIcon { name: "arrow_drop_down"; size: 18; color: chip.tint }
                    }
                    onClicked: card.controller.openStatusPicker()
                }
            }
        }
        Divider {}
        RowLayout {
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                // All five stars, however narrow the card: the pages give way.
                Layout.minimumWidth: starRating.implicitWidth
                spacing: 4
                Caption { text: card.itemOf("rating") ? card.itemOf("rating").label : "" }
                StarRatingWidget {
                    id: starRating
                    objectName: "starRating"
                    rating: card.controller && card.controller.rating > 0 ? card.controller.rating : null
                    onRatingChosen: (newRating) => card.controller.setRating(newRating)
                }
            }
            MetaItem { objectName: "metadataPages"; entry: card.itemOf("pages") }
        }
        Divider { visible: priceItem.visible || startedItem.visible || finishedItem.visible }
        RowLayout {
            spacing: 16
            visible: priceItem.visible || startedItem.visible || finishedItem.visible
            MetaItem { id: priceItem; objectName: "metadataPrice"; entry: card.itemOf("price") }
            MetaItem { id: startedItem; entry: card.itemOf("started") }
            MetaItem { id: finishedItem; entry: card.itemOf("finished") }
        }
        Divider { visible: tagFlow.visible }
        Caption {
            visible: tagFlow.visible
            text: Texts.tr("tags", Texts.language).toUpperCase()
        }
        Flow {
            id: tagFlow
            Layout.fillWidth: true
            visible: card.controller !== null && card.controller.subjects.length > 0
            spacing: 8
            Repeater {
                model: card.controller ? card.controller.subjects : []
                delegate: AppChip {
                    required property string modelData
                    text: modelData
                    iconName: "label_outline"
                    onClicked: card.controller.openTag(modelData)
                }
            }
        }
        Divider { visible: collectionFlow.visible }
        Caption {
            visible: collectionFlow.visible
            text: Texts.tr("collections_label", Texts.language).toUpperCase()
        }
        Flow {
            id: collectionFlow
            Layout.fillWidth: true
            visible: card.controller !== null && card.controller.collections.length > 0
            spacing: 8
            Repeater {
                model: card.controller ? card.controller.collections : []
                delegate: AppChip {
                    required property var modelData
                    text: modelData.name
                    iconName: "collections_bookmark"
                    onClicked: card.controller.openCollection(modelData.id)
                }
            }
        }
    }
}
