pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One library of the directory: its initial on a gradient, its name (and the "your library" tag
// for our own), its books and place, the follow chip, the wish to follow us, and its description.
// A tap opens its catalogue.
AbstractButton {
    id: card

    required property var entry
    readonly property bool own: entry.isOwn

    signal followPressed()
    signal placePressed()

    objectName: "discoverCard_" + entry.nodeId
    Accessible.role: Accessible.Button
    Accessible.name: entry.accessibleName
    hoverEnabled: true
    padding: 14
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    background: Rectangle {
        radius: 16
        color: card.down ? Theme.fade(Theme.primary, 0.08)
                         : card.hovered ? Qt.tint(Theme.card.background, Theme.fade(Theme.primary, 0.04))
                                        : Theme.card.background
        border.width: card.own ? 1.5 : Theme.card.borderWidth
        border.color: card.own ? Theme.fade(Theme.tertiary, 0.7) : Theme.card.borderColor
        ThemeShadow { anchors.fill: parent; z: -1; kind: "subtleShadow"; cornerRadius: 16; layers: 3 }
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.own ? Theme.tertiary : "#3A7186" }
                    GradientStop { position: 1; color: card.own ? Theme.fade(Theme.tertiary, 0.7) : "#3D8B83" }
                }
                PlainLabel {
                    anchors.centerIn: parent
                    text: card.entry.initial
                    font.family: Theme.fontFamily
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    color: "white"
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    PlainLabel {
                        objectName: "discoverCardName"
                        Layout.fillWidth: true
                        text: card.entry.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: 15 * Theme.textScale
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    Rectangle {
                        objectName: "discoverOwnTag"
                        visible: card.own
                        implicitWidth: ownText.implicitWidth + 12
                        implicitHeight: 20
                        radius: 6
                        color: Theme.fade(Theme.tertiary, Theme.dark ? 0.30 : 0.14)
                        PlainLabel {
                            id: ownText
                            anchors.centerIn: parent
                            text: Texts.tr("directory_your_library", Texts.language)
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.dark ? Theme.onSurface : Theme.tertiary
                        }
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 10

                    Row {
                        spacing: 4
                        height: 24
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "menu_book"; size: 15; color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.count(card.entry.bookCount, Texts.language)
                            font.family: Theme.fontFamily
                            font.pixelSize: 13 * Theme.textScale
                            color: Theme.onSurfaceVariant
                        }
                    }
                    AbstractButton {
                        id: place
                        objectName: "discoverPlaceChip"
                        visible: card.entry.country.length > 0
                        hoverEnabled: true
                        padding: 0
                        implicitHeight: 24
                        implicitWidth: placeRow.implicitWidth + 14
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.tr("directory_filter_by_location_a11y", Texts.language)
                        onClicked: card.placePressed()
                        background: Rectangle {
                            radius: 12
                            color: Theme.fade(Theme.primary, place.hovered ? 0.14 : 0.07)
                        }
                        contentItem: Item {
                            Row {
                                id: placeRow
                                anchors.centerIn: parent
                                spacing: 3
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "place"; size: 14; color: Theme.primary
                                }
                                PlainLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: card.entry.place
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12 * Theme.textScale
                                    color: Theme.primary
                                }
                            }
                        }
                    }
                    MaterialIcon {
                        objectName: "discoverApprovalIcon"
                        visible: card.entry.requiresApproval
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        name: "verified_user"; size: 16; color: Theme.onSurfaceVariant
                    }
                }
            }

            Item {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: card.own ? 24 : (card.entry.follow === "busy" ? 30 : chip.implicitWidth)
                implicitHeight: 30
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: card.own
                    name: "chevron_right"; size: 24; color: Theme.onSurfaceVariant
                }
                BusyIndicator {
                    anchors.fill: parent
                    visible: !card.own && card.entry.follow === "busy"
                    running: visible
                }
                FollowChip {
                    id: chip
                    objectName: "discoverFollowChip"
                    visible: !card.own && card.entry.follow !== "busy"
                    readonly property string kind: card.entry.follow
                    text: Texts.tr(kind === "following" ? "directory_following"
                                   : kind === "pending" ? "directory_pending"
                                   : kind === "request" ? "directory_request" : "directory_follow",
                                   Texts.language)
                    tint: kind === "following" ? Theme.primary
                          : kind === "pending" ? Theme.onSurfaceVariant
                          : Theme.dark ? "#7FB3C6" : "#3A7186"
                    filled: kind !== "pending"
                    actionable: kind !== "pending"
                    onClicked: if (actionable) card.followPressed()
                }
            }
        }

        Rectangle {
            objectName: "discoverWantsToFollow"
            visible: card.entry.wantsToFollow
            implicitWidth: wantsRow.implicitWidth + 20
            implicitHeight: 26
            radius: 13
            color: Theme.secondaryContainer
            Row {
                id: wantsRow
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "person_add"; size: 15; color: Theme.onSecondaryContainer
                }
                PlainLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.tr("directory_wants_to_follow_you", Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 12 * Theme.textScale
                    font.weight: Font.DemiBold
                    color: Theme.onSecondaryContainer
                }
            }
        }

        PlainLabel {
            objectName: "discoverDescription"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.entry.description
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
    }
}
