import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One borrow request: the book's cover (or, through the hub, a round badge) in the status
// colour, the title, who asked or was asked, and the status; a spinner while a change is on its
// way. A tap opens its actions; a swipe towards the start edge offers to delete it.
SwipeDelegate {
    id: tile

    required property string key
    required property bool hub
    required property string title
    required property string prefix
    required property string peer
    required property bool peerLink
    required property string statusText
    required property string statusColor
    required property string coverUrl
    required property bool busy

    signal opened(string key)
    signal swiped(string key)
    signal peerOpened(string key)

    objectName: key
    padding: 0
    hoverEnabled: true
    // Taller when the title or the other library's name takes a second line.
    implicitHeight: Math.max(92, contentItem.implicitHeight + 20)
    onClicked: if (!busy) opened(key)
    swipe.onCompleted: {
        swiped(key)
        swipe.close()
    }

    background: LoansCard {
        fill: tile.hovered ? Qt.tint(Theme.surface, Theme.fade(Theme.primary, 0.04)) : Theme.surface
        radius: 14
    }

    swipe.right: Rectangle {
        width: parent.width
        height: parent.height
        radius: 14
        color: Theme.error
        MaterialIcon {
            anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            name: "delete"
            color: "white"
        }
    }

    contentItem: RowLayout {
        spacing: 14

        Item {
            Layout.leftMargin: 12
            Layout.preferredWidth: tile.hub ? 46 : 44
            Layout.preferredHeight: tile.hub ? 46 : 66
            Layout.alignment: Qt.AlignVCenter

            Rectangle {
                anchors.fill: parent
                visible: tile.hub
                radius: width / 2
                color: tile.statusColor
                MaterialIcon { anchors.centerIn: parent; name: "menu_book"; size: 22; color: "white" }
            }
            Loader {
                anchors.fill: parent
                active: !tile.hub && tile.coverUrl.length === 0
                sourceComponent: tinted
            }
            CachedBookCover {
                anchors.fill: parent
                visible: !tile.hub && tile.coverUrl.length > 0
                coverUrl: tile.coverUrl
                borderRadius: 6
                title: tile.title
                placeholder: tinted
                errorView: tinted
            }
            Component {
                id: tinted
                Rectangle {
                    radius: 6
                    color: Theme.fade(tile.statusColor, 0.15)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "menu_book"
                        size: 22
                        color: tile.statusColor
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                // A title takes a second line on a narrow window; a longer one is cut there.
                PlainLabel {
                    objectName: "requestTitle"
                    property bool elidesByDesign: true
                    Layout.fillWidth: true
                    text: tile.title
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                MaterialIcon {
                    visible: tile.hub
                    name: "cloud"
                    size: 16
                    color: Theme.fade(Theme.onSurface, 0.45)
                    HoverHandler { id: cloudHover }
                    PlainToolTip {
                        visible: cloudHover.hovered
                        text: Texts.tr("hub_borrow_via_hub", Texts.language)
                    }
                }
            }
            // The other library's name goes under its prefix when both do not fit on one line.
            Flow {
                id: subtitle
                Layout.fillWidth: true
                PlainLabel {
                    text: tile.prefix
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
                PlainLabel {
                    objectName: "requestPeer"
                    width: Math.min(implicitWidth, subtitle.width)
                    wrapMode: Text.WordWrap
                    text: tile.peer
                    font.family: Theme.text.bodyMedium.font.family
                    font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                    font.underline: tile.peerLink
                    font.weight: tile.peerLink ? Font.Medium : Font.Normal
                    color: tile.peerLink ? Theme.primaryInk : Theme.onSurfaceVariant
                    TapHandler {
                        enabled: tile.peerLink
                        onTapped: tile.peerOpened(tile.key)
                    }
                    HoverHandler {
                        enabled: tile.peerLink
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }

        Item {
            Layout.rightMargin: 14
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: tile.busy ? 28 : chip.implicitWidth
            implicitHeight: 28
            BusyIndicator {
                objectName: "requestBusy"
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: tile.busy
                running: visible
            }
            Rectangle {
                id: chip
                objectName: "requestStatus"
                anchors.centerIn: parent
                visible: !tile.busy
                implicitWidth: chipLabel.implicitWidth + 18
                implicitHeight: 24
                radius: 12
                // The status hue, deep enough for its small white text.
                color: Theme.readableOn(tile.statusColor, "white")
                PlainLabel {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: tile.statusText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11 * Theme.textScale
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
        }
    }
}
