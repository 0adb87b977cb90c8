import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The home screen: the dashboard tab and the statistics tab under one tab bar.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property DashboardController controller:
        page ? page.controller as DashboardController : null

    objectName: "dashboardScreen"
    // The home screen carries the product's name; its help button offers the dashboard's tips.
    readonly property string pageTitle: Texts.tr("app_title", Texts.language)
    readonly property string helpPage: "dashboard"
    background: PageGradient {}

    StickyTabsHeader {
        id: header
        objectName: "dashboardTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        tabs: [Texts.tr("dashboard", Texts.language), Texts.tr("nav_statistics", Texts.language)]
        currentIndex: screen.controller ? screen.controller.currentTab : 0
        onTabTapped: index => { if (screen.controller) screen.controller.currentTab = index }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        currentIndex: screen.controller ? screen.controller.currentTab : 0

        Loader {
            active: screen.controller !== null
            sourceComponent: DashboardTab { controller: screen.controller }
        }
        // Built when the tab is first shown.
        Loader {
            active: screen.controller !== null && screen.controller.statistics !== null
                    && screen.controller.statisticsOpened
            sourceComponent: StatisticsContent { controller: screen.controller.statistics }
        }
    }

    BackupReminderDialog {
        id: reminder
        property int serial: 0
        onFinished: value => screen.controller.prompts.answer(serial, value)
    }
    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind !== "backupReminder") {
                screen.controller.prompts.dismiss(serial)
                return
            }
            reminder.serial = serial
            reminder.open()
        }
    }
    // The reminder is asked once the first frame is on screen.
    Component.onCompleted: Qt.callLater(() => { if (screen.controller) screen.controller.firstFrameShown() })
}
