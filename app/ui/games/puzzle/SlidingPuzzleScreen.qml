import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// "/sliding-puzzle": the setup, the board with its reference picture and the result, one view per
// phase of the puzzle state. Back from a game or a result returns to the setup.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property SlidingPuzzleController controller:
        page ? page.controller as SlidingPuzzleController : null
    readonly property bool ownTopBar: true
    readonly property string phase: controller ? controller.phase : "setup"

    function platformBack() {
        if (controller && controller.requestBack() && router && router.canPop)
            router.pop()
    }

    objectName: "slidingPuzzleScreen"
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
        title: Texts.tr("sliding_puzzle_title", Texts.language)
        onBack: if (screen.controller) screen.controller.back()
        ToolButton {
            objectName: "puzzleLeaderboardButton"
            focusPolicy: Qt.NoFocus
            PlainToolTip { text: Texts.tr("sliding_puzzle_scores_title", Texts.language) }
            Accessible.name: Texts.tr("sliding_puzzle_scores_title", Texts.language)
            contentItem: MaterialIcon { name: "emoji_events"; color: "white" }
            onClicked: if (screen.controller) screen.controller.showLeaderboard()
        }
    }

    Item {
        anchors.fill: parent
        visible: screen.controller !== null

        BusyIndicator {
            objectName: "puzzleLoading"
            anchors.centerIn: parent
            visible: screen.controller !== null && screen.controller.loading
            running: visible
        }
        GameErrorView {
            objectName: "puzzleError"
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
            game: "puzzle"
            introKey: "sliding_puzzle_intro"
            chooseKey: "sliding_puzzle_choose_difficulty"
            playKey: "sliding_puzzle_play"
            leaderboardKey: "puzzle_leaderboard_title"
            notEnoughKey: "sliding_puzzle_not_enough_books"
        }
    }
    Component {
        id: playing
        PuzzlePlayingView { controller: screen.controller }
    }
    Component {
        id: complete
        PuzzleCompleteView { controller: screen.controller }
    }
}
