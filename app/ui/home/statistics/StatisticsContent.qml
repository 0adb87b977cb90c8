import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The dashboard's statistics tab: six summary cards the user can reorder and hide, then the
// statistics sections in a body the user arranges. It fades in once its first figures arrive.
Item {
    id: content

    required property StatisticsController controller

    objectName: "statisticsContent"

    BusyIndicator {
        objectName: "statisticsLoading"
        anchors.centerIn: parent
        running: content.controller.loading
        visible: running
    }

    StatisticsEmptyState {
        anchors.centerIn: parent
        visible: !content.controller.loading && content.controller.empty
    }

    PullToRefresh {
        id: page
        objectName: "statisticsBody"
        anchors.fill: parent
        visible: !content.controller.loading && !content.controller.empty
        opacity: visible ? 1 : 0
        onRefreshRequested: content.controller.refresh()

        Behavior on opacity { NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }

        ReorderableSections {
            id: sections
            x: Math.max(16, (page.width - width) / 2)
            width: Math.min(page.width - 32, 880)
            // Fourteen sections with three charts: built over several turns.
            gradual: true
            layout: content.controller.sectionLayout
            // None before the first figures: what is built then is built again with them.
            sections: content.controller.loading ? [] : content.controller.sections
            editRows: content.controller.sectionEditRows
            header: summary
            body: Component {
                StatisticsSectionBody { controller: content.controller }
            }
            Item { Layout.preferredHeight: 40 }
        }
    }

    Component {
        id: summary
        ColumnLayout {
            spacing: 12
            Item { Layout.preferredHeight: 4 }
            IdEditList {
                objectName: "summaryEditList"
                Layout.fillWidth: true
                visible: content.controller.sectionLayout.editing
                rows: visible ? content.controller.summaryEditRows : []
                gradientIcons: false
                onMoveRequested: (from, to) => content.controller.summaryLayout.move(from, to)
                onToggleRequested: id => content.controller.summaryLayout.toggle(id)
            }
            GridLayout {
                objectName: "summaryCards"
                Layout.fillWidth: true
                visible: !content.controller.sectionLayout.editing
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: content.controller.summaryCards.length
                    // By place, so that new figures update the cards instead of making new ones.
                    delegate: StatCard {
                        required property int index
                        readonly property var modelData: content.controller.summaryCards[index]
                        objectName: "summaryCard_" + modelData.id
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: modelData.label
                        value: modelData.value
                        icon: modelData.icon
                        color1: modelData.color1
                        color2: modelData.color2
                    }
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
}
