import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// One library found on the hub: an icon that tells its state, its name and address, and what can
// be done with it — browse a connected library, nothing while a request is on its way, or ask to
// connect.
Rectangle {
    id: card

    property int index: -1
    property string name
    // The address, or what the hub says of a library known only from it.
    property string url
    // "active", "pending" or "other"
    property string status: "other"

    signal browseRequested(int index)
    signal connectRequested(int index)

    readonly property color accent: status === "active" ? "#3F51B5"
                                    : status === "pending" ? "#FF9800" : "#009688"

    objectName: "peerSearchResult_" + index
    implicitHeight: Math.max(76, row.implicitHeight + 24)
    radius: 16
    color: Theme.card.background
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 14; rightMargin: 12; topMargin: 12; bottomMargin: 12 }
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 44
            implicitHeight: 44
            radius: 12
            color: Theme.fade(card.accent, Theme.dark ? 0.28 : 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.status === "active" ? "public"
                      : card.status === "pending" ? "hourglass_top" : "library_add"
                size: 24
                color: Theme.dark ? Qt.lighter(card.accent, card.status === "active" ? 2.1 : 1.4) : card.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            PlainLabel {
                objectName: "peerSearchResultName"
                Layout.fillWidth: true
                text: card.name
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 16 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "peerSearchResultUrl"
                Layout.fillWidth: true
                text: card.url
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12 * Theme.textScale
                color: Theme.onSurfaceVariant
            }
            Rectangle {
                objectName: "peerSearchResultState"
                visible: card.status !== "other"
                Layout.topMargin: 4
                implicitWidth: stateText.implicitWidth + 12
                implicitHeight: 18
                radius: 9
                color: Theme.fade(card.status === "active" ? "#4CAF50" : "#FF9800",
                                  Theme.dark ? 0.30 : 0.14)
                PlainLabel {
                    id: stateText
                    anchors.centerIn: parent
                    // Fixed labels, the same in every language.
                    text: card.status === "active" ? "CONNECTED" : "PENDING"
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                    color: card.status === "active" ? (Theme.dark ? "#A5D6A7" : "#2E7D32")
                                                    : (Theme.dark ? "#FFCC80" : "#E65100")
                }
            }
        }

        ThemedButton {
            id: browseButton
            objectName: "peerSearchBrowse"
            visible: card.status === "active"
            Layout.alignment: Qt.AlignVCenter
            text: Texts.tr("peer_browse", Texts.language)
            tint: "#3F51B5"
            onClicked: card.browseRequested(card.index)
        }
        PlainLabel {
            objectName: "peerSearchSent"
            visible: card.status === "pending"
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 8
            text: Texts.tr("peer_request_sent", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.dark ? "#FFB74D" : "#E65100"
        }
        ThemedButton {
            id: addButton
            objectName: "peerSearchAdd"
            visible: card.status === "other"
            Layout.alignment: Qt.AlignVCenter
            text: Texts.tr("add_peer_btn", Texts.language)
            tint: "#009688"
            onClicked: card.connectRequested(card.index)
        }
    }
}
