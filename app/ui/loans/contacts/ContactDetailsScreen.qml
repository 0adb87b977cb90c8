pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One contact: its avatar, name and role, "borrow from this contact", and a card for each detail
// it has; edit in the bar.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ContactDetailsController controller:
        page ? page.controller as ContactDetailsController : null
    readonly property bool ownTopBar: true
    readonly property bool borrower: controller ? controller.isBorrower : true
    readonly property color roleColor: borrower ? "#1E88E5" : "#8E24AA"

    objectName: "contactDetailsScreen"
    background: PageGradient {}

    header: LoansPageBar {
        title: Texts.tr("contact_details_title", Texts.language)
        onBack: screen.controller.goBack()

        ToolButton {
            objectName: "editContactButton"
            PlainToolTip { text: Texts.tr("tooltip_edit_contact", Texts.language) }
            Accessible.name: Texts.tr("tooltip_edit_contact", Texts.language)
            contentItem: MaterialIcon { name: "edit"; color: "white" }
            onClicked: screen.controller.edit()
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 600)
            x: (scroll.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 16 }

            Rectangle {
                objectName: "contactAvatar"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                radius: 50
                color: screen.roleColor
                MaterialIcon {
                    anchors.centerIn: parent
                    name: screen.borrower ? "person" : "local_library"
                    size: 50
                    color: "white"
                }
            }
            PlainLabel {
                objectName: "contactFullName"
                Layout.fillWidth: true
                Layout.topMargin: 4
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller ? screen.controller.fullName : ""
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.headlineMedium.font.pixelSize
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Rectangle {
                objectName: "contactRoleChip"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: role.implicitWidth + 24
                implicitHeight: 32
                radius: 16
                color: Theme.fade(screen.roleColor, 0.10)
                RowLayout {
                    id: role
                    readonly property color ink: Theme.readableOn(screen.roleColor,
                                                                  Theme.fade(screen.roleColor, 0.10))
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        name: screen.borrower ? "person" : "local_library"
                        size: 18
                        color: role.ink
                    }
                    Label {
                        objectName: "contactRoleLabel"
                        text: screen.borrower ? Texts.tr("role_borrower", Texts.language)
                                              : Texts.tr("role_library", Texts.language)
                        textFormat: Text.PlainText
                        font: Theme.text.labelLarge.font
                        color: role.ink
                    }
                }
            }

            ThemedButton {
                objectName: "borrowFromContactButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: screen.controller !== null && screen.controller.canBorrow
                iconName: "menu_book"
                text: Texts.tr("borrow_from_contact", Texts.language)
                tint: "#00796B"
                onClicked: screen.controller.borrow()
            }

            Repeater {
                model: screen.controller ? screen.controller.cards : []
                delegate: LoansCard {
                    id: info
                    required property var modelData
                    objectName: "contactCard_" + modelData.key
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    implicitHeight: cardText.implicitHeight + 28
                    ColumnLayout {
                        id: cardText
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: info.modelData.label
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            objectName: "contactCardValue_" + info.modelData.key
                            Layout.fillWidth: true
                            text: info.modelData.value
                            wrapMode: Text.WordWrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            color: info.modelData.key !== "status" ? Theme.onSurface
                                   : info.modelData.positive ? Theme.ink("#2E7D32") : Theme.onSurfaceVariant
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }
}
