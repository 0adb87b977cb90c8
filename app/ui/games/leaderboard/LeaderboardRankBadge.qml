import QtQuick
import Vellumora.Ui

// A place in a leaderboard: gold, silver and bronze for the first three.
Rectangle {
    id: badge

    property int rank: 1
    property string prefix
    property int fontSize: 14

    implicitWidth: 32
    implicitHeight: 32
    radius: 16
    color: rank === 1 ? "#FFD700" : rank === 2 ? "#C0C0C0" : rank === 3 ? "#CD7F32"
                                                                     : Theme.surfaceVariant

    PlainLabel {
        anchors.centerIn: parent
        text: badge.prefix + badge.rank
        font.family: Theme.fontFamily
        font.pixelSize: badge.fontSize
        font.weight: Font.Bold
        color: badge.rank <= 2 ? Qt.rgba(0, 0, 0, 0.87) : badge.rank === 3 ? "white" : Theme.onSurface
    }
}
