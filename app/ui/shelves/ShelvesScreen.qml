pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library's shelves tab: one level of shelves as a grid of coloured cards, a breadcrumb
// back up, a count of the shelves shown and a button that adds a shelf here.
Item {
    id: tab

    required property ShelvesScreenController controller
    property bool embedded: true

    objectName: "shelvesScreen"

    PageGradient { anchors.fill: parent }

    BusyIndicator {
        objectName: "shelvesLoading"
        anchors.centerIn: parent
        running: visible
        visible: tab.controller.state === "loading" || tab.controller.state === "leaving"
    }

    ColumnLayout {
        objectName: "shelvesError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: tab.controller.state === "error"
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 56
            color: Theme.error
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("shelves_load_error", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            text: tab.controller.errorText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
        }
        ThemedButton {
            objectName: "shelvesRetry"
            Layout.alignment: Qt.AlignHCenter
            iconName: "refresh"
            text: Texts.tr("retry", Texts.language)
            onClicked: tab.controller.refresh()
        }
    }

    PremiumEmptyState {
        objectName: "shelvesEmpty"
        anchors.centerIn: parent
        visible: tab.controller.state === "empty"
        icon: "collections_bookmark"
        accentColor: "#F59E0B"
        title: Texts.tr("no_shelves_title", Texts.language)
        message: Texts.tr("no_shelves_hint", Texts.language)
        actionLabel: Texts.tr("create_first_shelf", Texts.language)
        onAction: function () { tab.controller.create() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: tab.controller.state === "ready"

        ShelvesBreadcrumb {
            Layout.fillWidth: true
            visible: !tab.controller.atRoot
            controller: tab.controller
        }
        Rectangle {
            objectName: "shelvesCountPill"
            Layout.leftMargin: Math.max(16, (tab.width - 960) / 2 + 8)
            Layout.topMargin: 12
            visible: tab.controller.visibleCount > 0
            implicitWidth: countRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: Theme.fade(Theme.primary, 0.12)
            Accessible.role: Accessible.StaticText
            Accessible.name: tab.controller.countLabel
            Row {
                id: countRow
                // The count in the primary colour, darkened where the tint leaves it too faint.
                readonly property color ink: Theme.readableOn(Theme.primary,
                                                              Theme.fade(Theme.primary, 0.12))
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    name: "collections_bookmark"
                    size: 18
                    color: countRow.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlainLabel {
                    objectName: "shelvesCountLabel"
                    text: tab.controller.countLabel
                    color: countRow.ink
                    font: Theme.text.labelLarge.font
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        GridView {
            id: grid
            objectName: "shelvesGrid"
            readonly property int columns: tab.width <= 600 ? 2 : 3
            // Wide windows keep the cards at a comfortable size, centred.
            Layout.preferredWidth: Math.min(tab.width - 16, 960)
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            Layout.topMargin: 8
            Layout.bottomMargin: addButton.band
            bottomMargin: Math.max(16, addButton.clearance) // the last row scrolls clear of it
            clip: true
            cellWidth: width / columns
            cellHeight: cellWidth
            model: tab.controller.cards
            // Pulling the grid down past its top reloads.
            onDragEnded: if (verticalOvershoot < -72) tab.controller.refresh()
            delegate: Item {
                id: cell
                required property int index
                required property string name
                required property bool hasChildren
                required property var total
                required property string countLine
                required property color cardColor
                required property color cardInk
                required property string accessibleName
                required property string viewAccessibleName
                width: grid.cellWidth
                height: grid.cellHeight
                ShelfCard {
                    anchors { fill: parent; margins: 8 }
                    index: cell.index
                    name: cell.name
                    hasChildren: cell.hasChildren
                    total: cell.total
                    countLine: cell.countLine
                    cardColor: cell.cardColor
                    cardInk: cell.cardInk
                    accessibleName: cell.accessibleName
                    viewAccessibleName: cell.viewAccessibleName
                    onClicked: tab.controller.open(cell.index)
                    onViewBooks: tab.controller.viewBooks(cell.index)
                    onScan: tab.controller.scanInto(cell.index)
                    onEdit: tab.controller.edit(cell.index)
                    onRemove: tab.controller.remove(cell.index)
                }
            }
        }
    }

    FloatingActionButton {
        id: addButton
        objectName: "shelfAddFab"
        anchors { right: parent.right; bottom: parent.bottom }
        visible: tab.controller.state !== "loading"
        name: Texts.tr("create_shelf", Texts.language)
        onClicked: tab.controller.create()
    }

    ShelfPrompts {
        source: tab.controller.prompts
        validate: text => tab.controller.nameError(text)
    }
}
