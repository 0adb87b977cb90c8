import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Borrow requests received and sent (from connected libraries and through the hub) and the
// libraries waiting for a connection, each under a sub-tab with its count.
Item {
    id: tab

    required property LoansController controller
    property Flickable list: null

    objectName: "requestsTab"

    Rectangle {
        id: subTabs
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 46
        color: Theme.fade(Theme.primary, 0.08)

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: tab.controller.requestTabLabels
                delegate: AbstractButton {
                    id: subTab
                    required property string modelData
                    required property int index
                    readonly property bool selected: tab.controller.requestIndex === index
                    objectName: "requestSubTab_" + tab.controller.requestTabKeys[index]
                    Accessible.name: modelData
                    // Equal shares of the bar: a long label goes onto a second line between
                    // words, then smaller, rather than pushing its neighbours out.
                    implicitWidth: subTabs.width / Math.max(1, tab.controller.requestTabLabels.length)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: implicitWidth
                    onClicked: tab.controller.selectRequestTab(index)
                    contentItem: PlainLabel {
                        text: subTab.modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        font.family: Theme.fontFamily
                        font.pixelSize: 14 * Theme.textScale
                        font.weight: subTab.selected ? Font.DemiBold : Font.Normal
                        color: subTab.selected ? Theme.primaryInk
                                               : Theme.readableOn(Theme.fade(Theme.onSurface, 0.55),
                                                                  Theme.fade(Theme.primary, 0.1))
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width * 0.6
                        height: 3
                        radius: 1.5
                        visible: subTab.selected
                        color: Theme.primary
                    }
                }
            }
        }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: subTabs.bottom; bottom: parent.bottom }
        currentIndex: tab.controller.requestIndex

        Repeater {
            model: tab.controller.requestTabKeys
            delegate: Loader {
                required property string modelData
                required property int index
                readonly property bool current: tab.controller.requestIndex === index
                sourceComponent: modelData === "connections" ? connectionList : requestList
                onLoaded: {
                    item.direction = modelData
                    if (current)
                        tab.list = item
                }
                onCurrentChanged: if (current && item) tab.list = item
            }
        }
    }

    Component {
        id: requestList
        LoansListView {
            id: requests
            property string direction
            readonly property bool received: direction === "received"
            readonly property LoanRowsModel rows: received ? tab.controller.received
                                                           : tab.controller.sent
            readonly property bool canClean: received ? tab.controller.canCleanReceived
                                                      : tab.controller.canCleanSent
            objectName: direction + "RequestList"
            model: rows
            refreshing: tab.controller.refreshing
            onRefreshRequested: tab.controller.pullRefresh()
            header: Item {
                width: requests.width
                height: requests.rows.count === 0 ? requests.height - 8
                        : requests.canClean ? 52 : 8
                ThemedButton {
                    objectName: requests.direction + "Clean"
                    visible: requests.canClean && requests.rows.count > 0
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter
                              rightMargin: (requests.width - requests.rowWidth) / 2 + 12 }
                    kind: "text"
                    iconName: "cleaning_services"
                    text: Texts.tr("clean_closed_requests", Texts.language)
                    onClicked: tab.controller.cleanClosedRequests(requests.received)
                }
                PremiumEmptyState {
                    anchors.centerIn: parent
                    visible: requests.rows.count === 0
                    objectName: requests.direction + "Empty"
                    icon: "local_library"
                    message: Texts.tr(requests.received ? "empty_no_incoming"
                                                        : "empty_no_outgoing", Texts.language)
                }
            }
            delegate: RequestTile {
                x: (ListView.view.width - width) / 2
                width: ListView.view.rowWidth - 32
                onOpened: key => tab.controller.openRequest(key)
                onSwiped: key => tab.controller.swipeRequest(key)
                onPeerOpened: key => tab.controller.openRequestPeer(key)
            }
        }
    }

    Component {
        id: connectionList
        LoansListView {
            id: connections
            property string direction
            objectName: "connectionList"
            model: tab.controller.connections
            refreshing: tab.controller.refreshing
            onRefreshRequested: tab.controller.pullRefresh()
            header: Item {
                width: connections.width
                height: tab.controller.connections.count === 0 ? connections.height - 8 : 8
                PremiumEmptyState {
                    anchors.centerIn: parent
                    visible: tab.controller.connections.count === 0
                    objectName: "connectionsEmpty"
                    icon: "group_add"
                    message: Texts.tr("empty_no_connections", Texts.language)
                }
            }
            delegate: ConnectionTile {
                x: (ListView.view.width - width) / 2
                width: ListView.view.rowWidth - 32
                onAccepted: key => tab.controller.acceptConnection(key)
                onRejected: key => tab.controller.rejectConnection(key)
            }
        }
    }
}
