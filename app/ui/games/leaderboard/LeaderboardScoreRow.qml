import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One of the player's own scores: its place, the difficulty and the day, the score over its
// time and count, and whether the game was won where the game tells.
Item {
    id: row

    required property LeaderboardSheetController controller
    required property int index
    required property int rank
    required property string difficultyKey
    required property string date
    required property string score
    required property string detail
    required property bool won

    objectName: "leaderboardMineRow" + index
    implicitHeight: 64

    RowLayout {
        anchors { fill: parent; leftMargin: 20; rightMargin: 20 }
        spacing: 14
        LeaderboardRankBadge {
            objectName: "leaderboardRank"
            rank: row.rank
            prefix: row.controller.rankPrefix
            fontSize: row.controller.rankFontSize
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr(row.difficultyKey, Texts.language)
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                text: row.date
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            spacing: 2
            PlainLabel {
                objectName: "leaderboardScore"
                Layout.alignment: Qt.AlignRight
                text: row.score
                font.family: Theme.fontFamily
                font.pixelSize: 17 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.primary
            }
            PlainLabel {
                Layout.alignment: Qt.AlignRight
                text: row.detail
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
        MaterialIcon {
            visible: row.controller.showsWon
            name: row.won ? "check_circle" : "cancel"
            size: 22
            color: row.won ? "#43A047" : "#E53935"
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }
        height: 1
        visible: row.ListView.view !== null && row.index < row.ListView.view.count - 1
        color: Theme.divider.color
    }
}
