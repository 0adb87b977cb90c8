pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// "/games": the entrance to the mini-games, one card per game switched on.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property GamesHubController controller:
        page ? page.controller as GamesHubController : null
    readonly property string pageTitle: Texts.tr("games_hub_title", Texts.language)

    objectName: "gamesHubScreen"
    background: PageGradient {}

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(24, (flick.width - 720) / 2)
            y: 24
            width: Math.min(flick.width - 48, 720)
            spacing: 0

            PlainLabel {
                objectName: "gamesHubSubtitle"
                Layout.fillWidth: true
                text: Texts.tr("games_hub_subtitle", Texts.language)
                font: Theme.text.bodyLarge.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 24 }
            Repeater {
                model: screen.controller ? screen.controller.cards : []
                delegate: GameCard {
                    required property var modelData
                    objectName: "gameCard_" + modelData.route.substring(1)
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    iconName: modelData.icon
                    title: Texts.tr(modelData.titleKey, Texts.language)
                    subtitle: Texts.tr(modelData.subtitleKey, Texts.language)
                    onClicked: screen.controller.open(modelData.route)
                }
            }
        }
    }
}
