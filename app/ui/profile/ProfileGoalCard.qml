import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The yearly reading goal: the goal, the progress bar with its percentage once a book counts,
// and a green banner when the goal is reached.
ThemeCard {
    id: goalCard

    // {goal, progress, fraction, percent, reached, goalText, perYear, progressText, accessible}
    property var goal: ({})
    // Deep enough to read as text on their own light tints (5:1).
    readonly property color teal: Theme.dark ? "#2dd4bf" : "#115e59"
    readonly property color green: Theme.dark ? "#86efac" : "#166534"
    signal editRequested()

    objectName: "profileGoalCard"
    implicitHeight: content.implicitHeight + 40

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: Theme.fade(goalCard.teal, 0.14)
                MaterialIcon { anchors.centerIn: parent; name: "calendar_month"; size: 20; color: goalCard.teal }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("yearly_goal", Texts.language).toUpperCase()
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1.2
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            RoundButton {
                objectName: "profileEditGoal"
                width: 36
                height: 36
                Accessible.name: Texts.tr("edit_yearly_goal", Texts.language)
                ToolTip.text: Texts.tr("edit_yearly_goal", Texts.language)
                ToolTip.visible: hovered
                background: Rectangle { radius: 18; color: Theme.fade(goalCard.teal, 0.12) }
                contentItem: MaterialIcon { name: "edit"; size: 18; color: goalCard.teal }
                onClicked: goalCard.editRequested()
            }
        }

        RowLayout {
            spacing: 8
            PlainLabel {
                objectName: "profileGoalValue"
                text: goalCard.goal.goalText || ""
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            PlainLabel {
                Layout.alignment: Qt.AlignBaseline
                text: goalCard.goal.perYear || ""
                font: Theme.text.bodyLarge.font
                color: Theme.onSurfaceVariant
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: (goalCard.goal.fraction || 0) > 0
            spacing: 8
            Rectangle {
                objectName: "profileGoalBar"
                Layout.fillWidth: true
                implicitHeight: 10
                radius: 5
                color: Theme.fade(Theme.onSurface, Theme.dark ? 0.16 : 0.08)
                Accessible.role: Accessible.ProgressBar
                Accessible.name: goalCard.goal.accessible || ""
                Rectangle {
                    width: parent.width * (goalCard.goal.fraction || 0)
                    height: parent.height
                    radius: 5
                    color: goalCard.teal
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PlainLabel {
                    Layout.fillWidth: true
                    text: goalCard.goal.progressText || ""
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
                Rectangle {
                    objectName: "profileGoalBadge"
                    implicitWidth: badgeText.implicitWidth + 16
                    implicitHeight: 24
                    radius: 12
                    color: goalCard.goal.reached === true ? Theme.fade(goalCard.green, 0.16)
                                                          : Theme.fade(goalCard.teal, 0.14)
                    PlainLabel {
                        id: badgeText
                        anchors.centerIn: parent
                        text: Texts.percent(goalCard.goal.percent || 0, Texts.language)
                        font: Theme.text.labelLarge.font
                        color: goalCard.goal.reached === true ? goalCard.green : goalCard.teal
                    }
                }
            }
            Rectangle {
                objectName: "profileGoalReached"
                Layout.fillWidth: true
                visible: goalCard.goal.reached === true
                implicitHeight: reachedRow.implicitHeight + 24
                radius: 12
                color: Theme.fade(goalCard.green, 0.1)
                border.width: 1
                border.color: Theme.fade(goalCard.green, 0.4)
                RowLayout {
                    id: reachedRow
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    MaterialIcon { name: "emoji_events"; size: 22; color: "#f97316" }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("goal_reached_congrats", Texts.language)
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: goalCard.green
                    }
                }
            }
        }
    }
}
