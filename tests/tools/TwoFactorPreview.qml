import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The account group as a page served over HTTP shows it, with the two-factor switch turned on:
// without a lock password (a fresh profile) the password dialog opens first.
Page {
    id: preview

    property RoutePage page
    property AppRouter router
    readonly property AccountSettingsController controller:
        page ? page.controller as AccountSettingsController : null

    objectName: "twoFactorPreview"
    background: PageGradient {}

    Rectangle {
        x: Math.max(12, (preview.width - width) / 2)
        y: 16
        width: Math.min(preview.width - 24, 760)
        height: group.implicitHeight + 28
        radius: 16
        color: Theme.card.background
        AccountGroup {
            id: group
            anchors { fill: parent; margins: 14 }
            controller: preview.controller
            router: preview.router
        }
    }

    Timer {
        running: preview.controller !== null
        interval: 300
        onTriggered: {
            preview.controller.start()
            preview.controller.setupMfa()
        }
    }
}
