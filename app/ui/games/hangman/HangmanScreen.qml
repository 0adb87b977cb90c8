import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// "/hangman": the setup, the game and its result, one view per phase of the hangman state.
// Letters typed on the keyboard guess during a game; back from a game or a result returns to
// the setup.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property HangmanController controller:
        page ? page.controller as HangmanController : null
    readonly property bool ownTopBar: true
    readonly property string phase: controller ? controller.phase : "setup"

    function platformBack() {
        if (controller && controller.requestBack() && router && router.canPop)
            router.pop()
    }

    objectName: "hangmanScreen"
    focus: true
    background: PageGradient {}

    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: {
        forceActiveFocus()
        if (controller)
            controller.open()
    }

    Keys.onPressed: (event) => {
        if (screen.controller && screen.controller.keyPressed(event.text, event.isAutoRepeat))
            event.accepted = true
    }
    Keys.onBackPressed: (event) => { event.accepted = true; screen.platformBack() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.platformBack() }

    header: LoansPageBar {
        title: Texts.tr("hangman_title", Texts.language)
        onBack: if (screen.controller) screen.controller.back()

        Rectangle {
            objectName: "hangmanClock"
            visible: screen.phase === "playing"
            implicitWidth: clockRow.implicitWidth + 20
            implicitHeight: 30
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.16)
            RowLayout {
                id: clockRow
                anchors.centerIn: parent
                spacing: 4
                MaterialIcon { name: "timer"; size: 16; color: "white" }
                // Each character in a box of its own width, so the digits do not shift as the
                // clock runs.
                Row {
                    objectName: "hangmanClockText"
                    Repeater {
                        model: screen.controller ? screen.controller.elapsedText.split("") : []
                        delegate: PlainLabel {
                            required property string modelData
                            width: modelData === ":" ? 6 : 10
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            color: "white"
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
        ToolButton {
            objectName: "hangmanLeaderboardButton"
            focusPolicy: Qt.NoFocus
            PlainToolTip { text: Texts.tr("hangman_leaderboard", Texts.language) }
            Accessible.name: Texts.tr("hangman_leaderboard", Texts.language)
            contentItem: MaterialIcon { name: "emoji_events"; color: "white" }
            onClicked: if (screen.controller) screen.controller.showLeaderboard()
        }
    }

    Item {
        anchors.fill: parent
        visible: screen.controller !== null

        BusyIndicator {
            objectName: "hangmanLoading"
            anchors.centerIn: parent
            visible: screen.controller !== null && screen.controller.loading
            running: visible
        }
        PlainLabel {
            objectName: "hangmanError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: screen.controller !== null && !screen.controller.loading
                     && screen.controller.error.length > 0
            text: screen.controller ? screen.controller.error : ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyLarge.font
            color: Theme.error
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
        HangmanSetupView { controller: screen.controller }
    }
    Component {
        id: playing
        HangmanPlayingView { controller: screen.controller }
    }
    Component {
        id: complete
        HangmanCompleteView { controller: screen.controller }
    }
}
