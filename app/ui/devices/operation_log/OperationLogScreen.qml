import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The operation log: four counters, the search (behind the bar's toggle), three filter chips,
// one card per entry and the page row; pull down to read everything again.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property OperationLogController controller:
        page ? page.controller as OperationLogController : null
    readonly property bool ownTopBar: true

    objectName: "operationLogScreen"
    background: PageGradient {}

    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: DevicePageBar {
        title: Texts.tr("admin_operation_log_title", Texts.language)
        onBack: if (screen.router && !screen.router.pop()) screen.router.navigate("/settings")
        ToolButton {
            objectName: "logSearchToggle"
            readonly property bool on: screen.controller !== null && screen.controller.searchMode
            PlainToolTip {
                text: parent.on ? Texts.tr("cancel", Texts.language) : Texts.tr("admin_log_search_hint", Texts.language)
            }
            Accessible.name: on ? Texts.tr("cancel", Texts.language) : Texts.tr("admin_log_search_hint", Texts.language)
            contentItem: MaterialIcon { name: parent.on ? "close" : "search"; color: "white" }
            onClicked: screen.controller.toggleSearch()
        }
    }

    ListView {
        id: list
        objectName: "operationLogList"
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        width: Math.min(parent.width - 32, 820)
        clip: true
        spacing: 8
        bottomMargin: 24
        currentIndex: -1
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (originY - contentY > 64 && screen.controller) screen.controller.refresh()
        // The counters come first whenever the header changes height (search shown, chips added).
        function showTop() {
            if (!moving && !dragging)
                positionViewAtBeginning()
        }
        onHeaderItemChanged: if (headerItem) headerItem.heightChanged.connect(() => Qt.callLater(showTop))
        model: screen.controller && !screen.controller.isLoading ? screen.controller.entries : null

        header: ColumnLayout {
            width: list.width
            spacing: 12

            Item { implicitHeight: 4 }

            Flickable {
                Layout.fillWidth: true
                // The counters, then room for the bar under them.
                implicitHeight: stats.implicitHeight + 10
                contentWidth: stats.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: RowScrollBar {}
                RowLayout {
                    id: stats
                    spacing: 10
                    OperationLogStatCard {
                        objectName: "logStatTotal"
                        label: Texts.tr("admin_log_stat_total", Texts.language)
                        value: screen.controller ? screen.controller.totalText : "-"
                        tone: Theme.primary
                    }
                    OperationLogStatCard {
                        objectName: "logStatToday"
                        label: Texts.tr("admin_log_stat_today", Texts.language)
                        value: screen.controller ? screen.controller.todayText : "-"
                        tone: Theme.dark ? "#64B5F6" : "#1E88E5"
                    }
                    OperationLogStatCard {
                        objectName: "logStatPending"
                        label: Texts.tr("admin_log_stat_pending", Texts.language)
                        value: screen.controller ? screen.controller.pendingText : "-"
                        tone: Theme.dark ? "#FFCA28" : "#FFA000"
                        fixedTone: true
                    }
                    OperationLogStatCard {
                        objectName: "logStatErrors"
                        label: Texts.tr("admin_log_stat_errors", Texts.language)
                        value: screen.controller ? screen.controller.failedText : "-"
                        tone: Theme.dark ? "#EF5350" : "#E53935"
                    }
                }
            }

            FormTextField {
                id: search
                objectName: "logSearchField"
                Layout.fillWidth: true
                visible: screen.controller !== null && screen.controller.searchMode
                placeholderText: Texts.tr("admin_log_search_hint", Texts.language)
                text: screen.controller ? screen.controller.searchText : ""
                onEdited: (value) => screen.controller.setSearchText(value)
                leading: MaterialIcon { name: "search"; size: 20; color: Theme.onSurfaceVariant }
                ToolButton {
                    objectName: "logSearchClear"
                    visible: search.text.length > 0
                    implicitWidth: 36
                    implicitHeight: 36
                    PlainToolTip { text: Texts.tr("admin_log_clear_search", Texts.language) }
                    Accessible.name: Texts.tr("admin_log_clear_search", Texts.language)
                    contentItem: MaterialIcon { name: "close"; size: 18; color: Theme.onSurfaceVariant }
                    onClicked: screen.controller.clearSearch()
                }
            }

            Flickable {
                Layout.fillWidth: true
                implicitHeight: chips.implicitHeight + 10
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: RowScrollBar {}
                RowLayout {
                    id: chips
                    spacing: 8
                    OperationLogFilterChip {
                        objectName: "logEntityChip"
                        iconName: "category"
                        allText: Texts.tr("admin_log_filter_entity", Texts.language)
                        tooltip: Texts.tr("tooltip_filter_entity_type", Texts.language)
                        current: screen.controller ? screen.controller.entityTypeFilter : ""
                        values: screen.controller ? screen.controller.entityTypes : []
                        words: screen.controller ? screen.controller.words : ({})
                        onChosen: (value) => screen.controller.chooseEntityType(value)
                    }
                    OperationLogFilterChip {
                        objectName: "logOperationChip"
                        iconName: "edit_note"
                        allText: Texts.tr("admin_log_filter_operation", Texts.language)
                        tooltip: Texts.tr("tooltip_filter_operation", Texts.language)
                        current: screen.controller ? screen.controller.operationFilter : ""
                        values: screen.controller ? screen.controller.operations : []
                        words: screen.controller ? screen.controller.words : ({})
                        onChosen: (value) => screen.controller.chooseOperation(value)
                    }
                    OperationLogFilterChip {
                        objectName: "logStatusChip"
                        iconName: "flag"
                        allText: Texts.tr("admin_log_filter_status", Texts.language)
                        tooltip: Texts.tr("tooltip_filter_status", Texts.language)
                        current: screen.controller ? screen.controller.statusFilter : ""
                        values: screen.controller ? screen.controller.statuses : []
                        words: screen.controller ? screen.controller.words : ({})
                        onChosen: (value) => screen.controller.chooseStatus(value)
                    }
                    ThemedButton {
                        objectName: "logClearFilters"
                        visible: screen.controller !== null && screen.controller.hasFilters
                        kind: "text"
                        text: Texts.tr("admin_log_clear_filters", Texts.language)
                        onClicked: screen.controller.clearFilters()
                    }
                }
            }

            BusyIndicator {
                objectName: "operationLogLoading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 48
                visible: screen.controller !== null && screen.controller.isLoading
                running: visible
            }

            ColumnLayout {
                objectName: "operationLogEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 48
                visible: screen.controller !== null && !screen.controller.isLoading
                         && screen.controller.isEmpty
                spacing: 10
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "history"
                    size: 48
                    color: Theme.fade(Theme.onSurfaceVariant, 0.5)
                    Accessible.ignored: true
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("admin_log_empty_title", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.text.titleMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("admin_log_empty_subtitle", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }
        }

        delegate: OperationLogEntryCard {
            width: list.width
            onToggled: (id) => screen.controller.toggleExpanded(id)
        }

        footer: RowLayout {
            objectName: "logPagination"
            width: list.width
            height: visible ? implicitHeight + 16 : 0
            visible: screen.controller !== null && screen.controller.showPagination
            spacing: 8
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "logPreviousPage"
                enabled: screen.controller !== null && screen.controller.canPrevious
                PlainToolTip { text: Texts.tr("tooltip_prev_page", Texts.language) }
                Accessible.name: Texts.tr("tooltip_prev_page", Texts.language)
                contentItem: MaterialIcon {
                    name: "chevron_left"
                    color: parent.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.3)
                }
                onClicked: screen.controller.previousPage()
            }
            PlainLabel {
                objectName: "logPageInfo"
                text: screen.controller ? screen.controller.pageInfo : ""
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "logNextPage"
                enabled: screen.controller !== null && screen.controller.canNext
                PlainToolTip { text: Texts.tr("tooltip_next_page", Texts.language) }
                Accessible.name: Texts.tr("tooltip_next_page", Texts.language)
                contentItem: MaterialIcon {
                    name: "chevron_right"
                    color: parent.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.3)
                }
                onClicked: screen.controller.nextPage()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
