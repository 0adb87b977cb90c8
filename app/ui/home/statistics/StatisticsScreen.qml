pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The statistics page: six fixed summary cards, then the sections in their fixed order, each
// under its title. Wider than 900 the sections lay their lists beside their figures.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property StatisticsController controller:
        page ? page.controller as StatisticsController : null
    // The shell's bar offers the scan and search-online buttons here.
    readonly property bool showScanAndSearch: true

    objectName: "statisticsScreen"
    background: PageGradient {}

    Binding {
        target: screen.controller
        property: "windowWidth"
        value: screen.width
        when: screen.controller !== null
    }

    BusyIndicator {
        objectName: "statisticsLoading"
        anchors.centerIn: parent
        running: screen.controller !== null && screen.controller.loading
        visible: running
    }

    StatisticsEmptyState {
        anchors.centerIn: parent
        visible: screen.controller !== null && !screen.controller.loading && screen.controller.empty
    }

    PullToRefresh {
        id: body
        objectName: "statisticsBody"
        anchors.fill: parent
        visible: screen.controller !== null && !screen.controller.loading && !screen.controller.empty
        opacity: visible ? 1 : 0
        onRefreshRequested: screen.controller.refresh()

        Behavior on opacity { NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }

        ColumnLayout {
            x: Math.max(16, (body.width - width) / 2)
            width: Math.min(body.width - 32, 1120)
            spacing: 0

            Item { Layout.preferredHeight: 20 }

            GridLayout {
                objectName: "summaryCards"
                Layout.fillWidth: true
                columns: 3
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: screen.controller ? screen.controller.summaryCards.length : 0
                    // By place, so that new figures update the cards instead of making new ones.
                    delegate: StatCard {
                        required property int index
                        readonly property var modelData: screen.controller.summaryCards[index]
                        objectName: "summaryCard_" + modelData.id
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        large: true
                        label: modelData.label
                        value: modelData.value
                        icon: modelData.icon
                        color1: modelData.color1
                        color2: modelData.color2
                    }
                }
            }

            Repeater {
                model: screen.controller ? screen.controller.sections : []
                delegate: ColumnLayout {
                    id: section

                    required property var modelData

                    objectName: "section_" + modelData.id
                    Layout.fillWidth: true
                    Layout.topMargin: 32
                    spacing: 16

                    RowLayout {
                        spacing: 16
                        GradientIconBox {
                            icon: section.modelData.icon
                            startColor: section.modelData.color1
                            endColor: section.modelData.color2
                        }
                        Label {
                            Layout.fillWidth: true
                            text: section.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.text.titleLarge.font.pixelSize
                            font.bold: true
                            color: Theme.onSurface
                            Accessible.role: Accessible.Heading
                        }
                    }
                    StatisticsSectionBody {
                        Layout.fillWidth: true
                        controller: screen.controller
                        sectionId: section.modelData.id
                        large: true
                    }
                }
            }

            Item { Layout.preferredHeight: 40 }
        }
    }
}
