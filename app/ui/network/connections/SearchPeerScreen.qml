import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The search of the hub's libraries: a field, a thin bar while a search runs or the last
// failure's text, then the libraries found — or, before a search and when nothing was found,
// a hint with the way to add a library from its code instead.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property SearchPeerController controller:
        page ? page.controller as SearchPeerController : null

    objectName: "searchPeerScreen"
    background: PageGradient {}

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 0
        visible: screen.controller !== null

        AppTextField {
            id: field
            objectName: "peerSearchField"
            iconName: "search"
            trailingRoom: 36
            hintWraps: true
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 52
            placeholderText: Texts.tr("peer_search_hint", Texts.language)
            Accessible.name: Texts.tr("nav_network", Texts.language)
            onAccepted: screen.controller.search(text)

            ToolButton {
                objectName: "peerSearchSubmit"
                anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                implicitWidth: 40
                implicitHeight: 40
                PlainToolTip { text: Texts.tr("tooltip_search_peer", Texts.language); delay: 400 }
                Accessible.name: Texts.tr("tooltip_search_peer", Texts.language)
                contentItem: MaterialIcon { name: "arrow_forward"; size: 22; color: Theme.primary }
                onClicked: screen.controller.search(field.text)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 6
            implicitHeight: Math.max(4, errorText.visible ? errorText.implicitHeight : 0)

            ProgressBar {
                objectName: "peerSearchProgress"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                visible: screen.controller !== null && screen.controller.loading
                indeterminate: true
            }
            PlainLabel {
                id: errorText
                objectName: "peerSearchError"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                visible: screen.controller !== null && !screen.controller.loading
                         && screen.controller.error.length > 0
                text: screen.controller ? screen.controller.error : ""
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
                color: Theme.error
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8

            PremiumEmptyState {
                objectName: "peerSearchHint"
                anchors.centerIn: parent
                visible: results.count === 0 && screen.controller !== null && !screen.controller.loading
                icon: screen.controller && screen.controller.searched ? "search_off" : "person_search"
                message: screen.controller ? screen.controller.emptyText : ""
                actionLabel: Texts.tr("scan_qr_code", Texts.language)
                actionIcon: "qr_code_scanner"
                onAction: function() { screen.controller.openScanner() }
            }

            ListView {
                id: results
                objectName: "peerSearchResults"
                anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                width: Math.min(parent.width, 720)
                visible: count > 0
                clip: true
                spacing: 10
                topMargin: 4
                bottomMargin: 16
                model: screen.controller ? screen.controller.results : []
                delegate: PeerSearchResultCard {
                    required property var modelData
                    x: 16
                    width: ListView.view.width - 32
                    index: modelData.index
                    name: modelData.name
                    url: modelData.detail
                    status: modelData.status
                    onBrowseRequested: i => screen.controller.browse(i)
                    onConnectRequested: i => screen.controller.connectTo(i)
                }
            }
        }
    }
}
