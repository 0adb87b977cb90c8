pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The best-rated shelves, then the best-rated collections: each with its mean rating as five
// stars in half steps, the figure and how many rated books make it.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property var groups: controller.ratingGroups
    readonly property var shelves: groups.shelves || []
    readonly property var collections: groups.collections || []

    // A large library has hundreds of groups: their rows are built a block per turn of the event
    // loop, from the top, so that the tab never stands still while they are made.
    readonly property int block: 8
    readonly property int shelfBlocks: Math.ceil(shelves.length / block)
    readonly property int blocks: shelfBlocks + Math.ceil(collections.length / block)
    property int blocksBuilt: 0

    objectName: "ratingByGroupSection"

    component Heading: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.bold: true
        color: Theme.onSurface
    }
    component GroupRow: RowLayout {
        id: row
        required property var modelData
        objectName: "ratingGroupRow"
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.a11y

        PlainLabel {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            text: row.modelData.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Theme.onSurface
            Accessible.ignored: true
        }
        Row {
            Accessible.ignored: true
            Repeater {
                model: row.modelData.stars
                delegate: MaterialIcon {
                    required property string modelData
                    objectName: "star_" + modelData
                    name: modelData
                    size: 16
                    color: "#F59E0B"
                }
            }
        }
        Label {
            text: row.modelData.number
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.DemiBold
            color: "#F59E0B"
            Accessible.ignored: true
        }
        Label {
            text: row.modelData.rated
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
    }

    component Rows: ColumnLayout {
        id: rows
        required property var groups
        required property int index
        required property int first
        readonly property bool built: first + index < section.blocksBuilt
        Layout.fillWidth: true
        visible: built
        spacing: 0
        Repeater {
            model: rows.built ? rows.groups.slice(rows.index * section.block,
                                                  (rows.index + 1) * section.block) : []
            delegate: GroupRow {}
        }
    }

    Timer {
        interval: 1
        repeat: true
        running: section.blocksBuilt < section.blocks
        onTriggered: section.blocksBuilt += 1
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Heading {
            visible: section.shelves.length > 0
            text: Texts.tr("rating_by_group_shelves", Texts.language)
        }
        Repeater {
            model: section.shelfBlocks
            delegate: Rows {
                groups: section.shelves
                first: 0
            }
        }
        Item {
            visible: section.shelves.length > 0 && section.collections.length > 0
            Layout.preferredHeight: 20
        }
        Heading {
            visible: section.collections.length > 0
            text: Texts.tr("rating_by_group_collections", Texts.language)
        }
        Repeater {
            model: Math.ceil(section.collections.length / section.block)
            delegate: Rows {
                groups: section.collections
                first: section.shelfBlocks
            }
        }
    }
}
