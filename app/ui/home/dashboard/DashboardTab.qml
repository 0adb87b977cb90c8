import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The dashboard tab: a spinner while loading, the welcome view for an empty library, else the
// quote, the counters, the reading strips, the games and the way to the statistics.
Item {
    id: tab

    required property DashboardController controller
    readonly property bool wide: width > 600

    BusyIndicator {
        objectName: "dashboardLoading"
        anchors.centerIn: parent
        running: visible
        visible: tab.controller.loading
    }

    Flickable {
        objectName: "dashboardWelcome"
        anchors.fill: parent
        visible: !tab.controller.loading && tab.controller.empty
        contentHeight: welcome.implicitHeight + 48
        ColumnLayout {
            id: welcome
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: Math.max(24, (tab.height - implicitHeight) / 2)
            spacing: 16
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 112; height: 112; radius: 56
                color: Theme.fade(Theme.primary, 0.10)
                MaterialIcon { anchors.centerIn: parent; name: "auto_stories"; size: 56; color: Theme.primary }
            }
            Label {
                Layout.fillWidth: true
                text: Texts.tr("welcome_title", Texts.language)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: Theme.text.headlineMedium.font
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                text: Texts.tr("empty_library_subtitle", Texts.language)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.onSurfaceVariant
            }
            ThemedButton {
                objectName: "dashboardScanFirst"
                Layout.fillWidth: true
                kind: "filled"
                iconName: "qr_code_scanner"
                text: Texts.tr("scan_first_book", Texts.language)
                onClicked: tab.controller.open("/scan")
            }
            ThemedButton {
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "travel_explore"
                text: Texts.tr("btn_search_book_online", Texts.language)
                onClicked: tab.controller.open("/search/external")
            }
        }
    }

    PullToRefresh {
        objectName: "dashboardContent"
        anchors.fill: parent
        visible: !tab.controller.loading && !tab.controller.empty
        onRefreshRequested: tab.controller.refresh()

        ColumnLayout {
            id: column
            readonly property real side: tab.wide ? 32 : 16
            readonly property real contentWidth: Math.min(tab.width - 2 * side, tab.wide ? 900 : tab.width)
            width: contentWidth
            x: (tab.width - width) / 2
            y: 24
            spacing: 24

            QuoteCard {
                Layout.fillWidth: true
                visible: tab.controller.quotesEnabled
                controller: tab.controller
            }

            // Positioners, not layouts: a layout whose rows are replaced while it arranges them
            // keeps pointers to the items it lost.
            Column {
                id: counters
                objectName: "dashboard_stats"
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    // Rebuilt when the counters or the tab's width change.
                    model: tab.controller.counterRowsFor(column.contentWidth, tab.controller.counters)
                    Row {
                        id: counterRow
                        required property var modelData
                        spacing: 12
                        Repeater {
                            model: counterRow.modelData
                            DashboardCounterCard {
                                required property var modelData
                                width: (column.contentWidth - 12 * (counterRow.modelData.length - 1))
                                       / counterRow.modelData.length
                                height: implicitHeight
                                card: modelData
                                wide: tab.wide
                                onTapped: tab.controller.open(modelData.route)
                            }
                        }
                    }
                }
            }

            Repeater {
                model: tab.controller.sections
                DashboardBookSection {
                    required property var modelData
                    Layout.fillWidth: true
                    section: modelData
                    badgeOf: status => tab.controller.statusBadge(status)
                    onOpenBook: id => tab.controller.openBook(id)
                    onSeeAll: tab.controller.open(modelData.route)
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: tab.controller.games.length > 0
                spacing: 8
                RowLayout {
                    spacing: 8
                    MaterialIcon { name: "sports_esports"; color: Theme.primary }
                    Label {
                        text: Texts.tr("games_section", Texts.language)
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.weight: Font.ExtraBold
                        color: Theme.onSurface
                    }
                }
                Repeater {
                    model: tab.controller.games
                    DashboardGameCard {
                        required property var modelData
                        Layout.fillWidth: true
                        game: modelData
                        onTapped: tab.controller.open(modelData.route)
                    }
                }
            }

            ThemedButton {
                objectName: "dashboardInsights"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 40
                kind: "text"
                iconName: "insights"
                text: Texts.tr("view_insights", Texts.language)
                onClicked: tab.controller.open("/statistics")
            }
        }
    }
}
