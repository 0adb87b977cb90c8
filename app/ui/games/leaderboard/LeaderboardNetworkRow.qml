import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One library of the network leaderboard: its place, its name (another library's, plain text)
// and difficulty, its score. The own row is tinted and marked, wherever it stands.
Item {
    id: row

    required property LeaderboardSheetController controller
    required property int index
    required property int rank
    required property string difficultyKey
    required property string player
    required property string score
    required property bool isSelf

    objectName: "leaderboardNetworkRow" + index
    implicitHeight: 64

    Rectangle {
        objectName: "leaderboardOwnRow"
        anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 3; bottomMargin: 3 }
        visible: row.isSelf
        radius: 12
        color: Theme.fade(Theme.primaryContainer, 0.3)
    }
    RowLayout {
        anchors { fill: parent; leftMargin: 20; rightMargin: 20 }
        spacing: 14
        LeaderboardRankBadge {
            rank: row.rank
            prefix: row.controller.rankPrefix
            fontSize: row.controller.rankFontSize
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                PlainLabel {
                    objectName: "leaderboardPlayer"
                    Layout.fillWidth: implicitWidth > parent.width - 24
                    Layout.maximumWidth: parent.width - (row.isSelf ? 22 : 0)
                    text: row.player
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: row.isSelf ? Font.Bold : Font.Medium
                    color: Theme.onSurface
                }
                MaterialIcon {
                    visible: row.isSelf
                    name: "person"
                    size: 16
                    color: Theme.primary
                }
                Item { Layout.fillWidth: true }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr(row.difficultyKey, Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        PlainLabel {
            text: row.score
            font.family: Theme.fontFamily
            font.pixelSize: 17 * Theme.textScale
            font.weight: Font.Bold
            color: row.isSelf ? Theme.primary : Theme.onSurface
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }
        height: 1
        visible: row.ListView.view !== null && row.index < row.ListView.view.count - 1 && !row.isSelf
        color: Theme.divider.color
    }
}
