pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// One shelf of the shelves tab: a coloured card with the shelf's total, its name and its own
// books; a menu (scan onto it, edit, delete) and, for a shelf with sub-shelves, a pill that
// opens its book list.
AbstractButton {
    id: card

    required property int index
    required property string name
    required property bool hasChildren
    required property var total
    required property string countLine
    required property color cardColor
    required property color cardInk
    required property string accessibleName
    required property string viewAccessibleName

    // Pills lighten a card under dark ink and darken it under white, so their text keeps its
    // contrast.
    // White content on the shelf palette's colour is the tile's own look; a dark ink is ours,
    // taken where white would not read.
    readonly property bool whiteInk: cardInk.hslLightness > 0.5
    readonly property color pillColor: card.cardInk.hslLightness > 0.5 ? Qt.rgba(0, 0, 0, 0.18)
                                                                      : Qt.rgba(1, 1, 1, 0.35)

    signal viewBooks()
    signal scan()
    signal edit()
    signal remove()

    objectName: "shelfCard" + index
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    scale: pressed ? 0.97 : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }

    background: Item {
        RectangularGlow {
            anchors.fill: face
            anchors.topMargin: 6
            glowRadius: 10
            spread: 0.1
            cornerRadius: face.radius + glowRadius
            color: Qt.rgba(card.cardColor.r, card.cardColor.g, card.cardColor.b, 0.4)
        }
        DiagonalGradient {
            id: face
            anchors.fill: parent
            radius: 20
            startColor: card.cardColor
            endColor: Qt.rgba(card.cardColor.r, card.cardColor.g, card.cardColor.b, 0.7)
        }
    }

    contentItem: ColumnLayout {
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            MaterialIcon {
                name: card.hasChildren ? "folder" : "label"
                color: card.cardInk
                size: 28
            }
            Rectangle {
                objectName: "shelfTotalPill"
                implicitWidth: pillRow.implicitWidth + 16
                implicitHeight: 26
                radius: 13
                color: card.pillColor
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 2
                    PlainLabel {
                        objectName: "shelfTotal"
                        text: Texts.count(card.total, Texts.language)
                        color: card.cardInk
                        font: Theme.text.labelLarge.font
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    MaterialIcon {
                        visible: card.hasChildren
                        name: "chevron_right"
                        size: 16
                        color: card.cardInk
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                id: menuButton
                objectName: "shelfMenu"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                padding: 0
                contentItem: MaterialIcon { name: "more_vert"; color: card.cardInk }
                onClicked: menu.popup(menuButton, 0, menuButton.height)
            }
        }
        Item { Layout.fillHeight: true }
        PlainLabel {
            objectName: "shelfName"
            Layout.fillWidth: true
            text: card.name
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.WordWrap
            color: card.cardInk
            property bool colorsByDesign: card.whiteInk
            font: Theme.text.titleMedium.font
        }
        RowLayout {
            id: countRow
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            // Where the count and the whole view pill do not both fit, the pill keeps its eye
            // alone (its name stays for screen readers) and the count its size.
            readonly property bool pillNamed: countMetrics.advanceWidth + spacing
                                              + 14 + 4 + viewMetrics.advanceWidth + 16 <= width
            TextMetrics {
                id: countMetrics
                text: card.countLine
                font: Theme.text.bodySmall.font
            }
            TextMetrics {
                id: viewMetrics
                text: Texts.tr("view", Texts.language)
                font: Theme.text.labelMedium.font
            }
            PlainLabel {
                objectName: "shelfCountLine"
                Layout.fillWidth: true
                text: card.countLine
                elide: Text.ElideRight
                // Beside the view pill of a very narrow card the count is set smaller rather
                // than cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: Theme.fade(card.cardInk, 0.9)
                property bool colorsByDesign: card.whiteInk
                font: Theme.text.bodySmall.font
            }
            AbstractButton {
                objectName: "shelfViewPill"
                visible: card.hasChildren
                implicitWidth: viewRow.implicitWidth + 16
                implicitHeight: 26
                Accessible.role: Accessible.Button
                Accessible.name: card.viewAccessibleName
                onClicked: card.viewBooks()
                background: Rectangle { radius: 13; color: card.pillColor }
                contentItem: Item {
                    Row {
                        id: viewRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon {
                            name: "visibility"
                            size: 14
                            color: card.cardInk
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PlainLabel {
                            objectName: "shelfViewPillLabel"
                            visible: countRow.pillNamed
                            text: Texts.tr("view", Texts.language)
                            color: card.cardInk
                            font: Theme.text.labelMedium.font
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
    padding: 14

    component MenuEntry: MenuItem {
        id: entry
        property string iconName
        contentItem: Row {
            spacing: 12
            leftPadding: 4
            MaterialIcon {
                name: entry.iconName
                size: 20
                color: Theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainLabel {
                text: entry.text
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Menu {
        id: menu
        MenuEntry {
            objectName: "shelfMenuScan"
            iconName: "qr_code_scanner"
            text: Texts.tr("scan_into_shelf", Texts.language)
            onTriggered: card.scan()
        }
        MenuSeparator {}
        MenuEntry {
            objectName: "shelfMenuEdit"
            iconName: "edit"
            text: Texts.tr("edit_shelf", Texts.language)
            onTriggered: card.edit()
        }
        MenuEntry {
            objectName: "shelfMenuDelete"
            iconName: "delete"
            text: Texts.tr("delete_shelf", Texts.language)
            onTriggered: card.remove()
        }
    }
}
