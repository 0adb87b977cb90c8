import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The my-network tab: the banners, the search field or the filter chips, the time of the last
// refresh, and the list of nearby installations, linked libraries and borrowers (or its loading
// placeholder, or the empty state of the filter). Pulling the list down reloads and syncs.
Item {
    id: view

    property MyNetworkController controller
    // Room kept free under the content for the page's floating button.
    property real bottomClearance: 96
    readonly property real contentWidth: Math.min(width - 24, 760)

    objectName: "myNetworkView"

    ListView {
        id: list
        objectName: "myNetworkList"
        anchors.fill: parent
        visible: view.controller !== null
        model: view.controller ? view.controller.rows : null
        spacing: 8
        clip: true
        // No current row: a new list must not scroll the banners away to show its first row.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        // The placeholder cannot be pulled; everything else can, an empty list too.
        boundsBehavior: view.controller && view.controller.showSkeleton ? Flickable.StopAtBounds
                                                                        : Flickable.DragOverBounds
        bottomMargin: view.bottomClearance
        ScrollBar.vertical: ScrollBar {}
        readonly property real pullThreshold: 72
        onDragEnded: if (contentY - originY < -pullThreshold) view.controller.refresh()
        // Whether the user left the list at its top (it stays there as its content changes).
        property bool atTop: true
        onMovementEnded: atTop = contentY - originY < 4
        onCountChanged: keepTop()
        function keepTop() {
            if (atTop)
                Qt.callLater(positionViewAtBeginning)
        }

        // The banners, the controls and what stands for an empty list scroll with the rows.
        header: Item {
            width: list.width
            height: top.height + 20 + (stateHolder.visible ? stateHolder.height : 0)
            // Banners that come or go, or text that wraps anew, keep a list shown from its top
            // at its top.
            onHeightChanged: list.keepTop()

            ColumnLayout {
                id: top
                x: (list.width - width) / 2
                y: 12
                width: view.contentWidth
                spacing: 10

                PendingBanner {
                    Layout.fillWidth: true
                    visible: view.controller && view.controller.pendingConnections > 0
                    count: view.controller ? view.controller.pendingConnections : 0
                    message: view.controller ? view.controller.pendingBannerText : ""
                    onReviewRequested: view.controller.reviewConnections()
                }
                Loader {
                    Layout.fillWidth: true
                    // Made afresh each time it shows, so it opens expanded.
                    active: view.controller !== null && view.controller.showHubRequests
                    visible: active
                    sourceComponent: HubRequestsSection {
                        requests: view.controller.hubRequests
                        directoryOff: view.controller.hubDirectoryOff
                    }
                }
                InviteBanner {
                    Layout.fillWidth: true
                    visible: view.controller !== null && view.controller.showInviteBanner
                    onTapped: view.controller.shareInvite()
                    onDismissed: view.controller.dismissInviteBanner()
                }

                // The search field, or the search button and the filter chips.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 40
                    AppTextField {
                        id: searchField
                        objectName: "networkSearchField"
                        iconName: "search"
                        trailingRoom: 36
                        anchors.fill: parent
                        visible: view.controller !== null && view.controller.isSearching
                        onVisibleChanged: if (visible) forceActiveFocus(); else clear()
                        placeholderText: Texts.tr("search", Texts.language)
                        onTextChanged: if (view.controller) view.controller.editSearch(text)
                        ToolButton {
                            objectName: "networkSearchClose"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            implicitWidth: 36
                            implicitHeight: 36
                            ToolTip.text: Texts.tr("close", Texts.language)
                            ToolTip.visible: hovered
                            Accessible.name: Texts.tr("close", Texts.language)
                            contentItem: MaterialIcon { name: "close"; size: 18; color: Theme.onSurfaceVariant }
                            onClicked: view.controller.closeSearch()
                        }
                    }
                    Flickable {
                        anchors.fill: parent
                        visible: view.controller !== null && !view.controller.isSearching
                        contentWidth: chips.implicitWidth
                        contentHeight: height
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        RowLayout {
                            id: chips
                            height: parent.height
                            spacing: 8
                            ToolButton {
                                objectName: "networkSearchButton"
                                implicitWidth: 36
                                implicitHeight: 36
                                ToolTip.text: Texts.tr("search", Texts.language)
                                ToolTip.visible: hovered
                                Accessible.name: Texts.tr("search", Texts.language)
                                contentItem: MaterialIcon { name: "search"; size: 20; color: Theme.onSurfaceVariant }
                                onClicked: view.controller.openSearch()
                            }
                            Repeater {
                                model: view.controller ? view.controller.filters : []
                                delegate: NetworkFilterChip {
                                    required property var modelData
                                    objectName: modelData.objectName
                                    iconName: modelData.icon
                                    selected: modelData.selected
                                    text: Texts.tr(modelData.labelKey, Texts.language)
                                    onClicked: view.controller.selectFilter(modelData.id)
                                }
                            }
                        }
                    }
                }
                PlainLabel {
                    objectName: "networkLastRefresh"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    Layout.topMargin: -4
                    visible: text.length > 0
                    text: view.controller ? view.controller.lastRefreshText : ""
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.onSurfaceVariant
                }
            }
            Item {
                id: stateHolder
                anchors.top: top.bottom
                anchors.topMargin: 8
                width: list.width
                visible: view.controller !== null
                         && (view.controller.showSkeleton || view.controller.isEmpty)
                height: view.controller && view.controller.showSkeleton
                        ? skeleton.implicitHeight + 8
                        : Math.max(empty.implicitHeight + 48,
                                   list.height - top.height - 40 - view.bottomClearance)

                NetworkLoadingSkeleton {
                    id: skeleton
                    objectName: "networkLoadingSkeleton"
                    x: (list.width - width) / 2
                    width: view.contentWidth
                    visible: view.controller !== null && view.controller.showSkeleton
                    itemCount: 6
                }
                PremiumEmptyState {
                    id: empty
                    // What the filter shows when nothing passes it, and the step that fills it.
                    readonly property var content: view.controller ? view.controller.emptyState
                                                                   : ({})
                    objectName: content.objectName ?? "networkEmptyState"
                    anchors.centerIn: parent
                    width: Math.min(list.width - 48, 420)
                    visible: view.controller !== null && !view.controller.showSkeleton
                             && view.controller.isEmpty
                    icon: content.icon ?? "people_outline"
                    accentColor: content.accent ?? Theme.primary
                    title: Texts.tr(content.titleKey ?? "", Texts.language)
                    message: Texts.tr(content.hintKey ?? "", Texts.language)
                    actionEnabled: (content.action ?? "").length > 0
                    actionLabel: actionEnabled ? Texts.tr(content.actionLabelKey, Texts.language)
                                               : ""
                    actionIcon: content.actionIcon ?? "person_add"
                    actionObjectName: content.actionObjectName ?? "networkEmptyAction"
                    onActionTriggered: {
                        if (content.action === "addConnection")
                            view.controller.requestAddConnection()
                        else if (content.action === "browseDirectory")
                            view.controller.browseDirectory()
                    }
                    secondaryEnabled: content.shareInvite === true
                    secondaryLabel: Texts.tr("share_invite_empty_state", Texts.language)
                    secondaryIcon: "share"
                    secondaryObjectName: "shareInviteEmptyStateBtn"
                    onSecondaryTriggered: view.controller.showInviteSheet()
                }
            }
        }

        section.property: "group"
        section.delegate: Item {
            id: sectionItem
            required property string section
            width: list.width
            height: section === "local" ? localHeader.height + 8
                    : view.controller && view.controller.localShown ? 17 : 0
            Rectangle {
                id: localHeader
                objectName: "localNetworkSection"
                visible: sectionItem.section === "local"
                x: (list.width - width) / 2
                width: view.contentWidth
                height: headerRow.implicitHeight + 16
                radius: 12
                color: Theme.fade(Theme.surfaceVariant, 0.5)
                Accessible.role: Accessible.Heading
                Accessible.name: Texts.tr("local_network_title", Texts.language)
                RowLayout {
                    id: headerRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              leftMargin: 12; rightMargin: 12 }
                    spacing: 10
                    MaterialIcon { name: "wifi"; size: 18; color: Theme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("local_network_title", Texts.language)
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: Theme.primaryInk
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("local_network_hint", Texts.language)
                            wrapMode: Text.WordWrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
            Rectangle {
                visible: sectionItem.section !== "local" && sectionItem.height > 0
                anchors.verticalCenter: parent.verticalCenter
                x: (list.width - width) / 2
                width: view.contentWidth
                height: 1
                color: Theme.outlineVariant
            }
        }

        delegate: Item {
            id: row
            required property string section
            required property string key
            required property string title
            required property string subtitle
            required property string initial
            required property color accent
            required property string kindLabel
            required property string mark
            required property string avatarUrl
            required property bool hubBadge
            required property bool stale
            width: list.width
            height: loader.item ? loader.item.implicitHeight : 0

            Loader {
                id: loader
                x: (list.width - width) / 2
                width: view.contentWidth
                sourceComponent: row.section === "local" ? localTile
                                 : row.section === "relation" ? relationCard : borrowerTile
            }
            Component {
                id: relationCard
                RelationCard {
                    nodeId: row.key
                    title: row.title
                    subtitle: row.subtitle
                    initial: row.initial
                    accent: row.accent
                    kindLabel: row.kindLabel
                    mark: row.mark
                    avatarUrl: row.avatarUrl
                    hubBadge: row.hubBadge
                    stale: row.stale
                    onClicked: view.controller.openRow(row.section, row.key)
                    onActionsRequested: view.controller.openRelationActions(row.key)
                    onStaleRequested: view.controller.openStaleConnection(row.key)
                }
            }
            Component {
                id: localTile
                LocalPeerTile {
                    key: row.key
                    title: row.title
                    subtitle: row.subtitle
                    onClicked: view.controller.openRow(row.section, row.key)
                    onConnectRequested: view.controller.connectLocal(row.key)
                }
            }
            Component {
                id: borrowerTile
                BorrowerTile {
                    key: row.key
                    title: row.title
                    onClicked: view.controller.openRow(row.section, row.key)
                    onDeleteRequested: view.controller.deleteBorrower(row.key)
                }
            }
        }
    }

    // The pull, and the reload it started.
    Rectangle {
        readonly property real pull: Math.min(1, Math.max(0, -(list.contentY - list.originY)
                                                              / list.pullThreshold))
        visible: list.visible && (pull > 0 || (view.controller && view.controller.refreshing))
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 36
        height: 36
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
        BusyIndicator {
            anchors.fill: parent
            anchors.margins: 4
            running: parent.visible
        }
    }

    NetworkPrompts {
        source: view.controller ? view.controller.prompts : null
    }
}
