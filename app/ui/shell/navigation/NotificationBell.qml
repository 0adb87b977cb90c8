import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The bell of the top bar with the unread count ("99+" from 100 on); opens the popover.
ToolButton {
    id: bell

    required property ShellController controller

    objectName: "notificationBell"
    PlainToolTip { text: Texts.tr("notifications_title", Texts.language); delay: 600 }
    Accessible.name: Texts.tr("notifications_title", Texts.language)
    onClicked: {
        popover.active = true
        popover.item.open()
    }

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        MaterialIcon {
            anchors.centerIn: parent
            name: "notifications_none"
            color: "white"
        }
        CountBadge {
            objectName: "bellBadge"
            x: parent.width - 10
            y: -5
            text: bell.controller.unreadText
        }
    }

    // Built when first opened.
    Loader {
        id: popover
        active: false
        sourceComponent: NotificationPopover {
            parent: bell.Overlay.overlay
            controller: bell.controller
        }
    }
}
