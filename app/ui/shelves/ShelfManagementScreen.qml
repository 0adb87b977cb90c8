pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelf manager: every shelf as an expanded tree, with its own bar (back, add, reload).
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ShelfManagementController controller:
        page ? page.controller as ShelfManagementController : null

    objectName: "shelfManagementScreen"
    background: PageGradient {}

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
            spacing: 4
            ToolButton {
                objectName: "shelfManagementBack"
                visible: screen.router !== null && screen.router.canPop
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.router.pop()
            }
            BarTitle {
                Layout.leftMargin: 8
                text: Texts.tr("manage_shelves", Texts.language)
            }
            ToolButton {
                objectName: "shelfManagementAdd"
                PlainToolTip { text: Texts.tr("create_shelf", Texts.language) }
                Accessible.name: Texts.tr("create_shelf", Texts.language)
                contentItem: MaterialIcon { name: "add"; color: "white" }
                onClicked: screen.controller.createAtRoot()
            }
            ToolButton {
                objectName: "shelfManagementRefresh"
                PlainToolTip { text: Texts.tr("refresh", Texts.language) }
                Accessible.name: Texts.tr("refresh", Texts.language)
                contentItem: MaterialIcon { name: "refresh"; color: "white" }
                onClicked: screen.controller.reload()
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: screen.controller !== null

        BusyIndicator {
            anchors.centerIn: parent
            running: visible
            visible: screen.controller && screen.controller.state === "loading"
        }

        ColumnLayout {
            objectName: "shelfManagementError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: screen.controller && screen.controller.state === "error"
            spacing: 12
            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "error_outline"
                size: 56
                color: Theme.error
            }
            PlainLabel {
                Layout.fillWidth: true
                text: screen.controller ? screen.controller.errorText : ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
            ThemedButton {
                Layout.alignment: Qt.AlignHCenter
                iconName: "refresh"
                text: Texts.tr("retry", Texts.language)
                onClicked: screen.controller.reload()
            }
        }

        PremiumEmptyState {
            objectName: "shelfManagementEmpty"
            anchors.centerIn: parent
            visible: screen.controller && screen.controller.state === "empty"
            icon: "folder_open"
            title: Texts.tr("no_shelves_title", Texts.language)
            message: Texts.tr("create_first_shelf", Texts.language)
            actionLabel: Texts.tr("create_shelf", Texts.language)
            onAction: function () { screen.controller.createAtRoot() }
        }

        ListView {
            id: tree
            objectName: "shelfTree"
            // Wide windows keep the rows at a readable length, centred.
            anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
            width: Math.min(parent.width, 800)
            visible: screen.controller && screen.controller.state === "ready"
            topMargin: 16
            bottomMargin: 16
            leftMargin: 16
            rightMargin: 16
            spacing: 8
            clip: true
            model: screen.controller ? screen.controller.rows : null
            onDragEnded: if (verticalOvershoot < -72) screen.controller.reload()
            ScrollBar.vertical: ScrollBar {}
            header: Item {
                width: tree.width - tree.leftMargin - tree.rightMargin
                height: hintCard.height + 12
                ThemeCard {
                    id: hintCard
                    objectName: "shelfManagementHint"
                    width: parent.width
                    height: hint.implicitHeight + 28
                    RowLayout {
                        id: hint
                        anchors { fill: parent; margins: 14 }
                        spacing: 12
                        MaterialIcon { name: "info"; size: 20; color: Theme.primary }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("shelf_management_hint", Texts.language)
                            wrapMode: Text.WordWrap
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
            delegate: ShelfTreeTile {
                width: tree.width - tree.leftMargin - tree.rightMargin
                onEdit: screen.controller.edit(index)
                onActions: screen.controller.showActions(index)
            }
        }
    }

    ShelfPrompts {
        source: screen.controller ? screen.controller.prompts : null
        validate: text => screen.controller.nameError(text)
    }
}
