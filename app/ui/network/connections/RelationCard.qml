pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One linked library: its avatar with the reachability mark (the kind of link as its tool tip),
// its name and caption, the hub tag for a library only followed, the warning when its relay
// token went stale, and the button of its actions. A tap anywhere else opens it.
AbstractButton {
    id: card

    property string nodeId
    property string title
    property string subtitle
    property string initial: "?"
    property color accent: Theme.primary
    property string kindLabel
    property string mark: "probing"
    property string avatarUrl
    property bool hubBadge: false
    property bool stale: false

    signal actionsRequested()
    signal staleRequested()

    objectName: "libraryCard_" + nodeId
    Accessible.role: Accessible.Button
    Accessible.name: title
    hoverEnabled: true
    padding: 12
    leftPadding: 14
    rightPadding: 4
    implicitHeight: Math.max(72, contentItem.implicitHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: 16
        color: card.down ? Theme.fade(card.accent, 0.10)
                         : card.hovered ? Qt.tint(Theme.card.background, Theme.fade(card.accent, 0.05))
                                        : Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: card.hovered ? Theme.fade(card.accent, 0.35) : Theme.card.borderColor
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    contentItem: RowLayout {
        spacing: 14

        Item {
            id: avatarBox
            objectName: "libraryCardAvatar"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 40
            implicitHeight: 40
            PlainToolTip {
                text: Texts.tr(card.kindLabel, Texts.language)
                visible: avatarHover.hovered
                delay: 400
            }

            LibraryAvatar {
                anchors.fill: parent
                size: 40
                source: card.avatarUrl
                initial: card.initial
                color: card.accent
            }
            ReachabilityMark {
                anchors { right: parent.right; bottom: parent.bottom; rightMargin: -2; bottomMargin: -2 }
                kind: card.mark
            }
            HoverHandler { id: avatarHover }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            PlainLabel {
                objectName: "libraryCardName"
                Layout.fillWidth: true
                text: card.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "libraryCardCaption"
                Layout.fillWidth: true
                visible: card.subtitle.length > 0
                text: card.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
                font.italic: true
                color: Theme.onSurfaceVariant
            }
            RowLayout {
                spacing: 6
                visible: card.hubBadge || card.stale

                Rectangle {
                    objectName: "connectionTypeBadge"
                    visible: card.hubBadge
                    implicitWidth: hubText.implicitWidth + 14
                    implicitHeight: 20
                    radius: 10
                    color: Theme.fade("#673AB7", Theme.dark ? 0.30 : 0.10)
                    PlainLabel {
                        id: hubText
                        anchors.centerIn: parent
                        text: Texts.tr("connection_type_hub", Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.dark ? "#D1C4E9" : "#673AB7"
                    }
                }
                AbstractButton {
                    id: staleBadge
                    objectName: "staleConnectionBadge"
                    visible: card.stale
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.tr("stale_connection_badge_a11y", Texts.language)
                    hoverEnabled: true
                    padding: 0
                    implicitWidth: staleRow.implicitWidth + 14
                    implicitHeight: 22
                    onClicked: card.staleRequested()
                    background: Rectangle {
                        radius: 11
                        color: Theme.fade("#FF9800", staleBadge.hovered ? 0.24 : 0.15)
                        border.width: 1
                        border.color: Theme.fade("#FF9800", 0.45)
                    }
                    contentItem: Item {
                        RowLayout {
                            id: staleRow
                            anchors.centerIn: parent
                            spacing: 4
                            MaterialIcon { name: "warning_amber"; size: 13; color: "#E65100" }
                            PlainLabel {
                                text: Texts.tr("stale_connection_badge_label", Texts.language)
                                font.family: Theme.fontFamily
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: Theme.dark ? "#FFB74D" : "#E65100"
                            }
                        }
                    }
                }
            }
        }

        ToolButton {
            objectName: "libraryCardMore"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 40
            implicitHeight: 40
            PlainToolTip { text: Texts.tr("peer_actions", Texts.language); delay: 400 }
            Accessible.name: Texts.tr("peer_actions", Texts.language)
            contentItem: MaterialIcon { name: "more_vert"; size: 22; color: Theme.onSurfaceVariant }
            onClicked: card.actionsRequested()
        }
    }
}
