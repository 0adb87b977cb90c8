import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One shelf of the manager's tree, indented by its depth: its symbol, name and the books on it
// and below it, with an edit and a more-actions button. A tap edits, a long press opens the
// actions.
AbstractButton {
    id: tile

    required property int index
    required property string name
    required property int depth
    required property bool hasChildren
    required property var shownCount

    signal edit()
    signal actions()

    objectName: "shelfTile" + index
    leftInset: depth * 24
    leftPadding: depth * 24 + 12
    rightPadding: 4
    topPadding: 10
    bottomPadding: 10
    Accessible.role: Accessible.Button
    Accessible.name: name
    onClicked: tile.edit()
    onPressAndHold: tile.actions()

    background: ThemeCard {
        color: tile.down ? Theme.fade(Theme.primary, 0.08) : Theme.card.background
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 10
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.hasChildren ? "folder" : "label"
                size: 22
                color: Theme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "shelfTileName"
                Layout.fillWidth: true
                text: tile.name
                // A long name takes more lines, broken between words, not cut.
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "shelfTileCount"
                Layout.fillWidth: true
                text: Texts.plural("books_count", tile.shownCount, Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
        ToolButton {
            objectName: "shelfTileEdit"
            PlainToolTip { text: Texts.tr("edit", Texts.language) }
            Accessible.name: Texts.tr("edit", Texts.language)
            contentItem: MaterialIcon { name: "edit"; size: 20; color: Theme.onSurfaceVariant }
            onClicked: tile.edit()
        }
        ToolButton {
            objectName: "shelfTileMore"
            PlainToolTip { text: Texts.tr("more_actions", Texts.language) }
            Accessible.name: Texts.tr("more_actions", Texts.language)
            contentItem: MaterialIcon { name: "more_vert"; size: 20; color: Theme.onSurfaceVariant }
            onClicked: tile.actions()
        }
    }
}
