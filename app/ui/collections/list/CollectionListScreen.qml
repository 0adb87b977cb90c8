pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library's collections tab: a badge counting the collections above a grid of their cards
// (at most 180 wide, 0.62 as wide as high), the button that creates one, and while there is
// none an invitation to create the first. A long press on a card asks before deleting it.
Item {
    id: tab

    required property CollectionListController controller

    objectName: "collectionListScreen"

    PageGradient { anchors.fill: parent }

    BusyIndicator {
        objectName: "collectionsLoading"
        anchors.centerIn: parent
        running: visible
        visible: tab.controller.state === "loading"
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: tab.controller.state === "error"
        spacing: 16
        PlainLabel {
            objectName: "collectionsError"
            Layout.fillWidth: true
            text: tab.controller.errorText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyLarge.font
            color: Theme.error
        }
        ThemedButton {
            objectName: "collectionsRetry"
            Layout.alignment: Qt.AlignHCenter
            kind: "outlined"
            iconName: "refresh"
            text: Texts.tr("retry", Texts.language)
            onClicked: tab.controller.refresh()
        }
    }

    Flickable { // the empty state
        id: empty
        objectName: "collectionsEmpty"
        anchors.fill: parent
        visible: tab.controller.state === "empty"
        contentWidth: width
        contentHeight: Math.max(height, emptyColumn.implicitHeight + 64)
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -72) tab.controller.refresh()

        ColumnLayout {
            id: emptyColumn
            width: Math.min(empty.width - 48, 440)
            x: (empty.width - width) / 2
            y: Math.max(32, (empty.contentHeight - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 112
                height: 112
                radius: 56
                color: Theme.fade(Theme.primary, Theme.dark ? 0.18 : 0.10)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "collections_bookmark"
                    size: 60
                    color: Theme.primary
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 24
                text: Texts.tr("no_collections", Texts.language)
                font: Theme.text.headlineMedium.font
                color: Theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: Texts.tr("collection_empty_state_desc", Texts.language)
                font: Theme.text.bodyLarge.font
                color: Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            ThemedButton {
                objectName: "createFirstCollection"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 28
                iconName: "add"
                text: Texts.tr("create_collection", Texts.language)
                onClicked: tab.controller.openCreate()
            }
            Rectangle { // the curated lists, once they can be browsed
                objectName: "discoverCollectionsCard"
                visible: tab.controller.curatedListsAvailable
                Layout.fillWidth: true
                Layout.topMargin: 32
                implicitHeight: discover.implicitHeight + 32
                radius: 18
                color: Theme.fade(Theme.tertiary, Theme.dark ? 0.16 : 0.08)
                border.width: 1
                border.color: Theme.fade(Theme.tertiary, 0.3)
                ColumnLayout {
                    id: discover
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 6
                    RowLayout {
                        spacing: 10
                        MaterialIcon { name: "auto_awesome"; size: 22; color: Theme.tertiary }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("discover_collections_title", Texts.language)
                            font: Theme.text.titleMedium.font
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                        }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("discover_collections_subtitle", Texts.language)
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    ThemedButton {
                        objectName: "exploreCollections"
                        Layout.topMargin: 6
                        iconName: "auto_awesome"
                        // White text reads on the light themes' tertiary colour, not the dark one's.
                        tint: Theme.dark ? "transparent" : Theme.tertiary
                        text: Texts.tr("explore_collections", Texts.language)
                        onClicked: tab.controller.browseCuratedLists()
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: tab.controller.state === "ready"

        Rectangle {
            objectName: "collectionsCountPill"
            Layout.leftMargin: Math.max(16, (tab.width - 1080) / 2 + 16)
            Layout.topMargin: 14
            implicitWidth: countRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: Theme.fade(Theme.primary, Theme.dark ? 0.2 : 0.12)
            Row {
                id: countRow
                // The count in the primary colour, darkened where the tint leaves it too faint.
                readonly property color ink:
                    Theme.readableOn(Theme.primary, Theme.fade(Theme.primary, Theme.dark ? 0.2 : 0.12))
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "collections_bookmark"
                    size: 18
                    color: countRow.ink
                }
                PlainLabel {
                    objectName: "collectionsCountLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.controller.countLabel
                    font: Theme.text.labelLarge.font
                    color: countRow.ink
                }
            }
        }

        GridView {
            id: grid
            objectName: "collectionsGrid"
            // As many columns as fit with cards at most 180 wide; 16 between columns, 12
            // between rows.
            // The side margins leave room for the fans of the outer columns.
            readonly property int columns: Math.max(1, Math.ceil((width - 32) / (180 + 16)))
            Layout.preferredWidth: Math.min(tab.width, 1080)
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.bottomMargin: addButton.band
            leftMargin: 16
            rightMargin: 16
            topMargin: 8
            bottomMargin: Math.max(16, addButton.clearance)
            clip: true
            cellWidth: Math.floor((width - 32) / columns)
            cellHeight: (cellWidth - 16) / 0.62 + 12
            cacheBuffer: 0
            model: tab.controller.cards
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (verticalOvershoot < -72) tab.controller.refresh()
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property int index
                required property string collectionId
                required property string name
                required property real total
                required property real owned
                required property var covers
                required property color placeholderColor
                required property string accessibleName
                width: grid.cellWidth
                height: grid.cellHeight
                CollectionCoverCard {
                    objectName: "collectionCard_" + cell.index
                    x: 8
                    width: parent.width - 16
                    height: parent.height - 12
                    name: cell.name
                    covers: cell.covers
                    total: cell.total
                    owned: cell.owned
                    placeholderColor: cell.placeholderColor
                    accessibleName: cell.accessibleName
                    onTapped: tab.controller.open(cell.index)
                    onLongPressed: tab.controller.remove(cell.index)
                }
            }
        }
    }

    FloatingActionButton {
        id: addButton
        objectName: "collectionAddFab"
        anchors { right: parent.right; bottom: parent.bottom }
        visible: tab.controller.state === "ready"
        name: Texts.tr("create_collection", Texts.language)
        onClicked: tab.controller.openCreate()
    }

    CollectionCreateDialog {
        controller: tab.controller
    }

    Item { // the deletion dialog the controller asks for
        id: prompts
        property int serial: 0
        Connections {
            target: tab.controller.prompts
            function onRequested(serial, kind, args) {
                prompts.serial = serial
                if (kind === "deleteCollection")
                    deletion.show(args)
                else
                    tab.controller.prompts.dismiss(serial)
            }
        }
        CollectionDeletionDialog {
            id: deletion
            onFinished: value => {
                if (value === undefined || value === null)
                    tab.controller.prompts.dismiss(prompts.serial)
                else
                    tab.controller.prompts.answer(prompts.serial, value)
            }
        }
    }
}
