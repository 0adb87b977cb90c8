pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One library of the network list: its avatar, name, caption and node id, how it is connected,
// what the hub says of it, and what can be done with it.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property PeerDetailController controller:
        page ? page.controller as PeerDetailController : null
    readonly property bool ownTopBar: true

    objectName: "peerDetailScreen"
    background: PageGradient {}
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: Item {
        implicitHeight: 60
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
            ToolButton {
                objectName: "peerDetailBack"
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: if (screen.controller) screen.controller.goBack()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "peerEditCaption"
                PlainToolTip { text: Texts.tr("peer_edit_caption", Texts.language) }
                Accessible.name: Texts.tr("peer_edit_caption", Texts.language)
                contentItem: MaterialIcon { name: "edit"; color: "white" }
                onClicked: if (screen.controller) screen.controller.editCaption()
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: screen.controller !== null
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(16, (flick.width - width) / 2)
            y: 24
            width: Math.min(flick.width - 32, 560)
            spacing: 0

            PeerDetailHeader {
                Layout.fillWidth: true
                controller: screen.controller
            }
            PeerDetailInfoCard {
                Layout.fillWidth: true
                Layout.topMargin: 24
                visible: screen.controller.infoShown
                controller: screen.controller
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 24
                spacing: 12
                visible: screen.controller.actions.length > 0

                Repeater {
                    model: screen.controller.actions
                    delegate: Button {
                        id: action
                        required property var modelData
                        readonly property bool danger: modelData.style === "danger"
                        readonly property bool filled: modelData.style === "filled"
                        objectName: "peerAction_" + modelData.id
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        highlighted: filled
                        flat: !filled
                        enabled: modelData.id !== "sync" || !screen.controller.syncBusy
                        text: Texts.tr(modelData.labelKey, Texts.language)
                        Accessible.name: text
                        background: Rectangle {
                            radius: 24
                            color: action.filled ? (action.down ? Qt.darker(Theme.primary, 1.1)
                                                                : Theme.primary)
                                                 : action.hovered
                                                   ? Theme.fade(action.danger ? Theme.error
                                                                              : Theme.primary, 0.06)
                                                   : "transparent"
                            border.width: action.filled ? 0 : 1
                            border.color: action.danger ? Theme.readableOn(Theme.error, Theme.surface)
                                                        : Theme.primaryInk
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            Item { Layout.fillWidth: true }
                            MaterialIcon {
                                name: action.modelData.icon
                                size: 20
                                color: action.filled ? Theme.onPrimary
                                     : action.danger ? Theme.error : Theme.primary
                            }
                            PlainLabel {
                                text: action.text
                                font: Theme.text.labelLarge.font
                                color: action.filled ? Theme.onPrimary
                                     : action.danger ? Theme.readableOn(Theme.error, Theme.surface)
                                     : Theme.primaryInk
                                // A filled action is the theme's filled button: on-colour on the
                                // banner colour.
                                property bool colorsByDesign: action.filled
                            }
                            Item { Layout.fillWidth: true }
                        }
                        onClicked: screen.controller.runAction(modelData.id)
                    }
                }
            }
        }
    }

    PeerDetailPrompts {
        source: screen.controller ? screen.controller.prompts : null
    }
}
