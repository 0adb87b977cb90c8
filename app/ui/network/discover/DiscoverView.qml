import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The discover tab: the banners, the search field with the place filter, the place in force as a
// chip, and the directory's libraries (or the state that stands for them), paged as the list
// nears its end. Pulling the list down loads it afresh.
Item {
    id: view

    property DiscoverController controller
    // Room kept free under the content for the page's floating button.
    property real bottomClearance: 96
    // The room the button takes at the window's side (its width, its margin and as much again).
    property real sideClearance: 88
    readonly property real contentWidth: Math.min(width - 24, 760)

    objectName: "discoverView"

    ListView {
        id: list
        objectName: "discoverList"
        anchors.fill: parent
        visible: view.controller !== null
        model: view.controller ? view.controller.rows : null
        spacing: 10
        clip: true
        currentIndex: -1
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.DragOverBounds
        bottomMargin: view.bottomClearance
        ScrollBar.vertical: ScrollBar {}
        readonly property real pullThreshold: 72
        onDragEnded: if (contentY - originY < -pullThreshold) view.controller.refresh()
        // Whether the user left the list at its top (it stays there as banners come and go).
        property bool atTop: true
        onMovementEnded: atTop = contentY - originY < 4
        function keepTop() {
            if (atTop)
                Qt.callLater(positionViewAtBeginning)
        }
        onContentYChanged: {
            if (view.controller && count > 0 && view.controller.hasMore
                    && contentY + height >= contentHeight + originY - 200)
                view.controller.reachedEnd()
        }

        header: Item {
            width: list.width
            height: top.height + 16 + (stateHolder.visible ? stateHolder.height : 0)
            onHeightChanged: list.keepTop()

            ColumnLayout {
                id: top
                x: (list.width - width) / 2
                y: 12
                width: view.contentWidth
                spacing: 10

                PublishDirectoryBanner {
                    Layout.fillWidth: true
                    visible: view.controller !== null && view.controller.showPublishBanner
                    publishing: view.controller !== null && view.controller.publishing
                    onPublishRequested: view.controller.publish()
                }
                DirectoryOnboardingBanner {
                    Layout.fillWidth: true
                    visible: view.controller !== null && view.controller.showOnboardingBanner
                    onDismissed: view.controller.dismissOnboarding()
                }
                SameCityBanner {
                    Layout.fillWidth: true
                    visible: view.controller !== null && view.controller.showSameCityBanner
                    message: view.controller ? view.controller.sameCityText : ""
                    onViewRequested: view.controller.viewSameCity()
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppTextField {
                        id: searchField
                        objectName: "directorySearchField"
                        iconName: "search"
                        clearable: true
                        clearObjectName: "directorySearchClear"
                        onCleared: view.controller.clearSearch()
                        Layout.fillWidth: true
                        implicitHeight: 42
                        placeholderText: Texts.tr("directory_search_hint", Texts.language)
                        text: view.controller ? view.controller.searchText : ""
                        onTextEdited: view.controller.setSearchText(text)
                    }
                    ToolButton {
                        objectName: "directoryFilterButton"
                        implicitWidth: 42
                        implicitHeight: 42
                        id: filterButton
                        readonly property bool active: view.controller !== null && view.controller.filterActive
                        PlainToolTip {
                            text: Texts.tr("directory_filter_tooltip", Texts.language)
                            delay: 400
                        }
                        Accessible.name: Texts.tr("directory_filter_tooltip", Texts.language)
                        background: Rectangle {
                            radius: 21
                            color: filterButton.active ? Theme.fade(Theme.primary, 0.14) : Theme.card.background
                            border.width: 1
                            border.color: filterButton.active ? Theme.primaryInk : Theme.outlinedButton.borderColor
                        }
                        contentItem: MaterialIcon {
                            name: filterButton.active ? "filter_alt" : "filter_list"
                            size: 20
                            color: filterButton.active ? Theme.primary : Theme.onSurfaceVariant
                        }
                        onClicked: view.controller.openFilter()
                    }
                }

                RemovableChip {
                    objectName: "directoryFilterChip"
                    visible: view.controller !== null && view.controller.filterActive
                    iconName: "filter_alt"
                    text: view.controller ? view.controller.filterLabel : ""
                    removeLabel: Texts.tr("directory_filter_clear", Texts.language)
                    onRemoveClicked: view.controller.clearFilter()
                }
            }

            Item {
                id: stateHolder
                anchors.top: top.bottom
                anchors.topMargin: 8
                width: list.width
                readonly property string shown: view.controller ? view.controller.state : "list"
                visible: shown !== "list"
                // Below tall banners the state cannot stand above the floating button: it is
                // drawn smaller and narrower, between the window's edges less the button's side,
                // so the button lies beside its text rather than over it.
                readonly property real roomAbove: list.height - view.bottomClearance - top.height - 40
                readonly property bool crowded: roomAbove < 360
                readonly property real stateWidth: crowded
                    ? Math.min(list.width - 2 * view.sideClearance, 420)
                    : Math.min(list.width - 48, 420)
                // Centred above the floating button, never behind it.
                height: Math.max(Math.max(errorState.implicitHeight, emptyState.implicitHeight) + 48,
                                 roomAbove)

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: stateHolder.shown === "loading"
                    running: visible
                }
                PremiumEmptyState {
                    id: errorState
                    objectName: "directoryErrorState"
                    anchors.centerIn: parent
                    width: stateHolder.stateWidth
                    compact: stateHolder.crowded
                    visible: stateHolder.shown === "error"
                    icon: "cloud_off"
                    accentColor: Theme.onSurfaceVariant
                    // In words: what the hub answered, if anything, is in the log.
                    title: Texts.tr("directory_unreachable", Texts.language)
                    message: Texts.tr("directory_unreachable_hint", Texts.language)
                    actionLabel: Texts.tr("action_retry", Texts.language)
                    actionIcon: "refresh"
                    actionObjectName: "directoryRetry"
                    actionEnabled: true
                    onActionTriggered: view.controller.retry()
                }
                PremiumEmptyState {
                    id: emptyState
                    objectName: "directoryEmptyState"
                    readonly property var content: view.controller ? view.controller.emptyState
                                                                   : ({})
                    anchors.centerIn: parent
                    width: stateHolder.stateWidth
                    compact: stateHolder.crowded
                    visible: stateHolder.shown === "empty"
                    icon: content.icon || "public_off"
                    accentColor: Theme.onSurfaceVariant
                    message: content.text || ""
                    actionLabel: Texts.tr("directory_be_first_share_city", Texts.language)
                    actionIcon: "add_location_alt"
                    actionObjectName: "directoryShareCity"
                    actionEnabled: content.shareCity === true
                    onActionTriggered: view.controller.shareCityFirst()
                }
            }
        }

        delegate: Item {
            id: row
            required property var entry
            width: list.width
            height: card.implicitHeight
            DiscoverCard {
                id: card
                x: (list.width - width) / 2
                width: view.contentWidth
                entry: row.entry
                onClicked: view.controller.openEntry(row.entry.nodeId)
                onFollowPressed: view.controller.pressFollow(row.entry.nodeId)
                onPlacePressed: view.controller.filterByLocation(row.entry.country, row.entry.cityId)
            }
        }

        footer: Item {
            width: list.width
            height: view.controller && view.controller.hasMore && list.count > 0 ? 64 : 8
            BusyIndicator {
                objectName: "directoryMoreRow"
                anchors.centerIn: parent
                visible: parent.height > 8
                running: visible
            }
        }
    }

    Rectangle {
        readonly property real pull: Math.min(1, Math.max(0, -(list.contentY - list.originY)
                                                              / list.pullThreshold))
        visible: list.visible && pull > 0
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

    CountryPickerSheet {
        controller: view.controller ? view.controller.countryPicker : null
        onControllerChanged: if (controller) open()
    }
    CityPickerSheet {
        controller: view.controller ? view.controller.cityPicker : null
        onControllerChanged: if (controller) open()
    }
}
