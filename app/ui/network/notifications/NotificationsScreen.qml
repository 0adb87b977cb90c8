pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The notification centre: category filters with the page's two actions, then one tile per
// notification with its icon, title and age; a tap opens where the event can be acted on, a swipe
// or the close button dismisses it.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property NotificationsController controller:
        page ? page.controller as NotificationsController : null

    objectName: "notificationsScreen"
    background: PageGradient {}

    // The controller arrives with the page, which may be set after the view is complete.
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.controller !== null

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 880
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: false
            Layout.preferredHeight: 48
            Layout.maximumHeight: 48
            Layout.leftMargin: 12
            Layout.rightMargin: 8
            spacing: 4

            ListView {
                objectName: "notificationFilters"
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.horizontal: RowScrollBar {}
                model: screen.controller ? screen.controller.filters : []
                delegate: AppChip {
                    required property var modelData
                    objectName: "notificationFilter_" + (modelData.category || "all")
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: modelData.label
                    leftPadding: 12
                    rightPadding: 12
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    checkable: true
                    checked: modelData.selected
                    onClicked: screen.controller.selectFilter(modelData.category)
                }
            }
            ToolButton {
                objectName: "notificationsMarkAllRead"
                visible: screen.controller !== null && screen.controller.showMarkAllRead
                PlainToolTip { text: Texts.tr("notifications_mark_all_read", Texts.language) }
                Accessible.name: Texts.tr("notifications_mark_all_read", Texts.language)
                contentItem: MaterialIcon { name: "done_all"; color: Theme.primary }
                onClicked: screen.controller.markAllRead()
            }
            ToolButton {
                objectName: "notificationsClearAll"
                visible: screen.controller !== null && screen.controller.showClearAll
                PlainToolTip { text: Texts.tr("notifications_clear_all", Texts.language) }
                Accessible.name: Texts.tr("notifications_clear_all", Texts.language)
                contentItem: MaterialIcon { name: "cleaning_services"; color: Theme.onSurfaceVariant }
                onClicked: clearDialog.open()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider.color
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // A first load shows the spinner; a reload keeps the tiles and shows a thin bar.
            BusyIndicator {
                anchors.centerIn: parent
                running: visible
                visible: screen.controller !== null && screen.controller.isLoading
                         && screen.controller.isEmpty
            }
            ProgressBar {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                z: 1
                indeterminate: true
                visible: screen.controller !== null && screen.controller.isLoading
                         && !screen.controller.isEmpty
            }

            PremiumEmptyState {
                objectName: "notificationsEmpty"
                anchors.centerIn: parent
                visible: screen.controller !== null && !screen.controller.isLoading
                         && screen.controller.isEmpty
                title: Texts.tr("notifications_empty", Texts.language)
                message: Texts.tr("notifications_empty_desc", Texts.language)
                icon: "notifications_none"
                accentColor: Theme.primary
            }

            ListView {
                id: list
                objectName: "notificationList"
                anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                width: Math.min(parent.width, 880)
                visible: screen.controller !== null && !screen.controller.isEmpty
                clip: true
                model: screen.controller ? screen.controller.tiles : null
                delegate: NotificationTile {
                    width: ListView.view.width
                    onTapped: id => screen.controller.tap(id)
                    onDismissed: id => screen.controller.dismiss(id)
                }
            }
        }
    }

    AppDialog {
        id: clearDialog
        objectName: "clearNotificationsDialog"
        kind: "alert"
        showCancel: true
        destructive: true
        title: Texts.tr("notifications_clear_all_confirm", Texts.language)
        confirmText: Texts.tr("notifications_clear_all", Texts.language)
        onFinished: value => {
            if (value === true)
                screen.controller.clearAllConfirmed()
        }
    }
}
