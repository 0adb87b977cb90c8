import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The restore wizard over the whole window: the title bar (no way back while the restore runs
// or once it succeeded), a thin bar of the steps, then the current step's view.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BackupRestoreWizardController controller:
        page ? page.controller as BackupRestoreWizardController : null

    objectName: "backupRestoreWizardScreen"
    background: PageGradient {}
    focus: true
    Keys.onBackPressed: (event) => { event.accepted = true; screen.controller.leave() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.controller.leave() }

    header: Item {
        implicitHeight: 58

        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 4
                      rightMargin: 16 }
            height: 56
            spacing: 4
            ToolButton {
                objectName: "wizardBack"
                visible: screen.controller !== null && screen.controller.mayLeave
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.controller.leave()
            }
            Item { Layout.preferredWidth: 12; visible: !(screen.controller !== null && screen.controller.mayLeave) }
            Label {
                objectName: "wizardTitle"
                Layout.fillWidth: true
                text: Texts.tr("wizard_restore_app_bar_title", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                // A title wider than the bar (a large text size, a narrow window) is set smaller
                // before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                color: "white"
                font: Theme.text.titleLarge.font
            }
        }
        // The steps so far.
        Rectangle {
            objectName: "wizardProgress"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 2
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle {
                height: parent.height
                width: parent.width * (screen.controller ? screen.controller.progress : 0)
                color: "white"
                Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: card.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The step on a card of its own, the page's gradient around it.
        Rectangle {
            id: card
            objectName: "wizardCard"
            readonly property real inset: scroller.width < 520 ? 16 : 24
            x: Math.max(12, (scroller.width - width) / 2)
            y: scroller.width < 520 ? 12 : 32
            width: Math.min(scroller.width - 24, 680)
            height: step.height + 2 * inset
            radius: 20
            color: Theme.card.background
            border.width: Theme.card.borderWidth
            border.color: Theme.card.borderColor

            Loader {
                id: step
                x: card.inset
                y: card.inset
                width: card.width - 2 * card.inset
                height: item ? item.implicitHeight : 0
                sourceComponent: {
                    switch (screen.controller ? screen.controller.step : "") {
                    case "pickFile": return pickStep
                    case "preview": return previewStep
                    case "secret": return secretStep
                    case "mode": return modeStep
                    case "confirm": return confirmStep
                    case "progress": return progressStep
                    case "result": return resultStep
                    default: return null
                    }
                }
            }
        }
    }

    Component { id: pickStep; RestorePickStep { controller: screen.controller } }
    Component { id: previewStep; RestorePreviewStep { controller: screen.controller } }
    Component { id: secretStep; RestoreSecretStep { controller: screen.controller } }
    Component { id: modeStep; RestoreModeStep { controller: screen.controller } }
    Component { id: confirmStep; RestoreConfirmStep { controller: screen.controller } }
    Component { id: progressStep; RestoreProgressStep { controller: screen.controller } }
    Component { id: resultStep; RestoreResultStep { controller: screen.controller } }
}
