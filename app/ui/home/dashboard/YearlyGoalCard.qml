import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// This year's reading challenge: the year, a bar filled to the progress, the books read against
// the goal and the percentage, and how many books remain; gold once the goal is reached.
Item {
    id: card

    required property StatisticsController controller
    readonly property var goal: controller.yearlyGoal
    readonly property bool completed: goal.completed === true
    readonly property color mutedText: Theme.dark ? "#BDBDBD" : "#757575"
    // White on gold: a soft amber edge under the letters keeps them legible.
    readonly property int goldStyle: completed ? Text.Raised : Text.Normal
    readonly property color goldEdge: "#66B45309"

    objectName: completed ? "yearlyGoalCompleted" : "yearlyGoalCard"
    implicitHeight: column.implicitHeight + 48

    ThemeShadow {
        visible: !card.completed
        anchors.fill: parent
        cornerRadius: 16
    }
    ThemeShadow {
        visible: card.completed
        anchors.fill: parent
        kind: "glowShadow"
        glowColor: "#FFA500"
        cornerRadius: 16
    }
    Rectangle {
        anchors.fill: parent
        visible: !card.completed
        radius: 16
        color: Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: Theme.card.borderColor
    }
    DiagonalGradient {
        anchors.fill: parent
        visible: card.completed
        radius: 16
        startColor: "#FFD700"
        endColor: "#FFA500"
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon {
                name: card.completed ? "emoji_events" : "track_changes"
                size: 28
                color: card.completed ? "white" : "#F59E0B"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: card.goal.year
                    style: card.goldStyle
                    styleColor: card.goldEdge
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14 * Theme.textScale
                    font.weight: Font.Medium
                    color: card.completed ? Qt.rgba(1, 1, 1, 0.8) : card.mutedText
                    // The goal card's colours are its own: white on gold once reached, amber and
                    // grey 600 on the card before.
                    property bool colorsByDesign: true
                }
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("reading_challenge", Texts.language)
                    style: card.goldStyle
                    styleColor: card.goldEdge
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 18 * Theme.textScale
                    font.bold: true
                    color: card.completed ? "white" : Theme.onSurface
                    // White on the gold of a reached goal is the card's own.
                    property bool colorsByDesign: card.completed
                }
            }
            Rectangle {
                objectName: "goalCompletedPill"
                visible: card.completed
                implicitWidth: pillText.implicitWidth + 24
                implicitHeight: pillText.implicitHeight + 10
                radius: 20
                color: Qt.rgba(1, 1, 1, 0.2)
                Label {
                    id: pillText
                    anchors.centerIn: parent
                    text: Texts.tr("goal_completed", Texts.language)
                    style: card.goldStyle
                    styleColor: card.goldEdge
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12 * Theme.textScale
                    font.bold: true
                    color: "white"
                    property bool colorsByDesign: true
                }
            }
        }

        Item {
            objectName: "goalBar"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.preferredHeight: 12
            Accessible.role: Accessible.ProgressBar
            Accessible.name: card.goal.a11y
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: card.completed ? Qt.rgba(1, 1, 1, 0.3) : (Theme.dark ? Theme.fade("#FFFFFF", 0.12) : "#EEEEEE")
            }
            // The glow under the fill.
            Rectangle {
                visible: card.goal.fraction > 0
                x: -2
                y: -2
                width: parent.width * card.goal.fraction + 4
                height: parent.height + 4
                radius: 8
                color: Theme.fade(card.completed ? "#FFFFFF" : "#F59E0B", 0.25)
            }
            Rectangle {
                width: parent.width * card.goal.fraction
                height: parent.height
                radius: 6
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.completed ? "white" : "#F59E0B" }
                    GradientStop { position: 1; color: card.completed ? "#FFF8DC" : "#D97706" }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Label {
                objectName: "goalCountLine"
                Layout.fillWidth: true
                text: card.goal.countLine
                    style: card.goldStyle
                    styleColor: card.goldEdge
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 16 * Theme.textScale
                font.weight: Font.DemiBold
                color: card.completed ? "white" : Theme.onSurface
                property bool colorsByDesign: card.completed
            }
            Label {
                objectName: "goalPercent"
                text: card.goal.percent
                    style: card.goldStyle
                    styleColor: card.goldEdge
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 16 * Theme.textScale
                font.bold: true
                // The goal's amber, deepened until it reads on the card; white on the gold.
                color: card.completed ? "white" : Theme.readableOn("#F59E0B", Theme.card.background)
                property bool colorsByDesign: card.completed
            }
        }
        Label {
            objectName: "goalRemaining"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: !card.completed && card.goal.remaining.length > 0
            text: card.goal.remaining
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.italic: true
            color: card.mutedText
            property bool colorsByDesign: true
        }
    }
}
