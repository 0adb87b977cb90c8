import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The progress card: the streak, the help panel, the hint toward the next badge, the four
// badges, the four tracks, the yearly reading goal and the recent achievements, all from the
// last status its host handed the controller. The card itself has no tap action.
ThemeCard {
    id: card

    required property SummaryCardController controller
    // Wider windows get the larger badge and text sizes.
    readonly property bool wide: Window.width > 600

    objectName: "gamificationSummaryCard"
    implicitHeight: content.implicitHeight + 40

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 16

        // The streak chip goes under the title where the title, its help and the chip do not
        // fit one line (narrow windows, the largest text size), rather than pushing the card
        // past the window's edge.
        GridLayout {
            id: header
            readonly property bool chipBelow: 34 + title.implicitWidth + 36 + streak.implicitWidth
                                              + 3 * columnSpacing > content.width
            Layout.fillWidth: true
            columns: chipBelow ? 4 : 5
            columnSpacing: 10
            rowSpacing: 8
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Qt.lighter(Theme.primary, 1.35) }
                }
                MaterialIcon { anchors.centerIn: parent; name: "trending_up"; size: 20; color: "white" }
            }
            Text {
                id: title
                // Cut only where it does not fit the line even with the chip below.
                Layout.maximumWidth: Math.max(0, content.width - 34 - 36 - 2 * header.columnSpacing)
                text: Texts.tr("your_progress", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 18 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "gamificationHelpToggle"
                implicitWidth: 36
                implicitHeight: 36
                Accessible.name: Texts.tr("gamification_how_it_works", Texts.language)
                PlainToolTip {
                    text: Texts.tr("gamification_how_it_works", Texts.language)
                    delay: 600
                }
                contentItem: MaterialIcon {
                    name: card.controller.helpOpen ? "close" : "help_outline"
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onClicked: card.controller.toggleHelp()
            }
            Item { Layout.fillWidth: true }
            StreakChip {
                id: streak
                Layout.columnSpan: header.chipBelow ? 4 : 1
                days: card.controller.streakDays
            }
        }

        // Made when opened: most visits never open it.
        Loader {
            id: help
            Layout.fillWidth: true
            active: card.controller.helpOpen
            visible: active
            sourceComponent: SummaryHelpPanel {}
            Binding {
                target: help.item
                property: "tracks"
                value: card.controller.tracks
                when: help.status === Loader.Ready
            }
        }

        Text {
            objectName: "progressHint"
            Layout.fillWidth: true
            text: Texts.tr(card.controller.hintKey, Texts.language)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.italic: true
            color: Theme.onSurfaceVariant
        }

        BadgeCollection {
            Layout.fillWidth: true
            badges: card.controller.badges
            wide: card.wide
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.fade(Theme.onSurface, 0.1)
        }

        TracksRow {
            Layout.fillWidth: true
            tracks: card.controller.tracks
            wide: card.wide
            onTrackTapped: key => {
                levelDialog.active = true
                levelDialog.item.show(card.controller.levelInfo(key))
            }
        }

        ReadingGoalSection {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: card.controller.goalShown
            percent: card.controller.goalPercent
            counts: card.controller.goalCounts
            progress: card.controller.goalProgress
        }

        RecentAchievements {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: card.controller.achievementsShown
            achievements: card.controller.achievements
            filter: card.controller.filter
            onFilterChosen: key => card.controller.setFilter(key)
        }
    }

    Loader {
        id: levelDialog
        active: false
        sourceComponent: TrackLevelDialog {}
    }
}
