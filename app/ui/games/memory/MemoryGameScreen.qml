import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// "/memory-game": the setup, the board and the result, one view per phase of the memory state.
// Back from a game or a result returns to the setup.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property MemoryGameController controller:
        page ? page.controller as MemoryGameController : null
    readonly property bool ownTopBar: true
    readonly property string phase: controller ? controller.phase : "setup"

    function platformBack() {
        if (controller && controller.requestBack() && router && router.canPop)
            router.pop()
    }

    objectName: "memoryGameScreen"
    focus: true
    background: PageGradient {}

    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: {
        forceActiveFocus()
        if (controller)
            controller.open()
    }
    Keys.onBackPressed: (event) => { event.accepted = true; screen.platformBack() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.platformBack() }

    header: LoansPageBar {
        title: Texts.tr("memory_game_title", Texts.language)
        onBack: if (screen.controller) screen.controller.back()
        ToolButton {
            objectName: "memoryLeaderboardButton"
            focusPolicy: Qt.NoFocus
            PlainToolTip { text: Texts.tr("memory_leaderboard_title", Texts.language) }
            Accessible.name: Texts.tr("memory_leaderboard_title", Texts.language)
            contentItem: MaterialIcon { name: "emoji_events"; color: "white" }
            onClicked: if (screen.controller) screen.controller.showLeaderboard()
        }
    }

    Item {
        anchors.fill: parent
        visible: screen.controller !== null

        BusyIndicator {
            objectName: "memoryLoading"
            anchors.centerIn: parent
            visible: screen.controller !== null && screen.controller.loading
            running: visible
        }
        GameErrorView {
            objectName: "memoryError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: screen.controller !== null && !screen.controller.loading
                     && screen.controller.error.length > 0
            message: screen.controller ? screen.controller.error : ""
            onRetry: screen.controller.retry()
        }
        Loader {
            anchors.fill: parent
            active: screen.controller !== null && !screen.controller.loading
                    && screen.controller.error.length === 0
            sourceComponent: screen.phase === "playing" ? playing
                           : screen.phase === "complete" ? complete : setup
        }
    }

    Component {
        id: setup
        GameSetupView {
            controller: screen.controller
            game: "memory"
            introKey: "memory_game_intro"
            fadedIntro: true
            chooseKey: "memory_game_choose_difficulty"
            playKey: "memory_game_play"
            leaderboardKey: "memory_leaderboard_title"
            notEnoughKey: "memory_game_not_enough_books"
        }
    }
    Component {
        id: playing
        ColumnLayout {
            objectName: "memoryPlaying"
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 10
                Item { Layout.fillWidth: true }
                GameStat {
                    objectName: "memoryTime"
                    iconName: "timer"
                    value: screen.controller.elapsedText
                    label: Texts.tr("memory_game_time", Texts.language)
                }
                Item { Layout.fillWidth: true }
                GameStat {
                    objectName: "memoryPairs"
                    iconName: "check_circle"
                    value: screen.controller.matchedPairs + "/" + screen.controller.totalPairs
                    label: Texts.tr("memory_game_pairs", Texts.language)
                }
                Item { Layout.fillWidth: true }
                GameStat {
                    objectName: "memoryErrors"
                    iconName: "close"
                    value: String(screen.controller.errors)
                    label: Texts.tr("memory_game_errors", Texts.language)
                }
                Item { Layout.fillWidth: true }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.fade(Theme.outline, 0.2)
            }
            MemoryBoard {
                Layout.fillWidth: true
                Layout.fillHeight: true
                controller: screen.controller
            }
        }
    }
    Component {
        id: complete
        MemoryCompleteView { controller: screen.controller }
    }
}
