import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One follow request from another library of the hub directory, answered in place.
AbstractButton {
    id: tile

    property string label
    property bool isNodeId: false
    property string initial: "?"

    signal approved()
    signal rejected()
    signal blocked()

    Accessible.role: Accessible.Button
    Accessible.name: tile.label
    padding: 8
    leftPadding: 12
    rightPadding: 4
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    background: Rectangle {
        radius: 12
        color: Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: Theme.card.borderColor
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: 17
            color: Theme.primaryContainer
            PlainLabel {
                anchors.centerIn: parent
                text: tile.initial
                color: Theme.onPrimaryContainer
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        PlainLabel {
            objectName: "incomingRequestName"
            // Cut with an ellipsis, as the tile is laid out.
            property bool elidesByDesign: true
            Layout.fillWidth: true
            text: tile.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: tile.isNodeId ? "monospace" : Theme.fontFamily
            font.pixelSize: (tile.isNodeId ? 12 : 14) * Theme.textScale
            font.weight: tile.isNodeId ? Font.Normal : Font.DemiBold
            color: Theme.onSurface
        }
        ToolButton {
            objectName: "approveFollowButton"
            PlainToolTip { text: Texts.tr("directory_approve", Texts.language) }
            Accessible.name: Texts.tr("directory_approve", Texts.language)
            contentItem: MaterialIcon { name: "check_circle_outline"; size: 22; color: "#43A047" }
            onClicked: tile.approved()
        }
        ToolButton {
            objectName: "rejectFollowButton"
            PlainToolTip { text: Texts.tr("directory_reject", Texts.language) }
            Accessible.name: Texts.tr("directory_reject", Texts.language)
            contentItem: MaterialIcon { name: "highlight_off"; size: 22; color: "#E53935" }
            onClicked: tile.rejected()
        }
        ToolButton {
            objectName: "blockFollowButton"
            PlainToolTip { text: Texts.tr("directory_block", Texts.language) }
            Accessible.name: Texts.tr("directory_block", Texts.language)
            contentItem: MaterialIcon { name: "block"; size: 22; color: "#FB8C00" }
            onClicked: tile.blocked()
        }
    }
}
