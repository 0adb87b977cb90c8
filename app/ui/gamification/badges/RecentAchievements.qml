pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The recently earned achievements under their filter chips ("all", "games"), flowing onto
// further rows; "-" when the filter leaves none.
ColumnLayout {
    id: block

    required property var achievements
    required property string filter

    signal filterChosen(string key)

    objectName: "recentAchievements"
    spacing: 10

    Flow {
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            height: 28
            spacing: 6
            MaterialIcon { name: "star"; size: 18; color: "#FFB300" }
            Text {
                text: Texts.tr("recent_achievements", Texts.language)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            Item { implicitWidth: 4 }
        }
        AchievementFilterChip {
            key: "all"
            active: block.filter === "all"
            iconName: "star"
            text: Texts.tr("filter_all", Texts.language)
            onClicked: block.filterChosen(key)
        }
        AchievementFilterChip {
            key: "games"
            active: block.filter === "games"
            iconName: "sports_esports"
            text: Texts.tr("filter_games", Texts.language)
            onClicked: block.filterChosen(key)
        }
    }
    Flow {
        objectName: "achievementChips"
        Layout.fillWidth: true
        Layout.bottomMargin: -6
        // Chips stand 8 apart and their rows 6: each chip carries its gaps.
        Repeater {
            model: block.achievements
            delegate: Item {
                id: cell
                required property var modelData
                width: chip.implicitWidth + 8
                height: chip.implicitHeight + 6
                AchievementChip { id: chip; achievement: cell.modelData }
            }
        }
    }
    Text {
        objectName: "achievementsNone"
        visible: block.achievements.length === 0
        text: "-"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        color: Theme.fade(Theme.onSurface, 0.38)
    }
}
