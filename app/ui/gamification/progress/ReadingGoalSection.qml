import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The yearly reading goal: the percentage reached, the books read against the goal and a bar.
ColumnLayout {
    id: goal

    required property string percent
    required property string counts
    required property real progress

    readonly property color teal: Theme.dark ? "#4DB6AC" : "#00897B"

    objectName: "readingGoalSection"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        MaterialIcon { name: "flag"; size: 20; color: goal.teal }
        Text {
            objectName: "goalPercent"
            text: goal.percent
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 16 * Theme.textScale
            font.weight: Font.Bold
            color: goal.teal
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "goalCounts"
            text: goal.counts
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
    }
    Rectangle {
        objectName: "goalBar"
        Layout.fillWidth: true
        implicitHeight: 8
        radius: 4
        color: Theme.dark ? Theme.fade(Theme.onSurface, 0.12) : "#E0E0E0"
        Rectangle {
            objectName: "goalBarFill"
            width: parent.width * Math.max(0, Math.min(1, goal.progress))
            height: parent.height
            radius: 4
            visible: width > 0
            color: goal.teal
        }
    }
}
