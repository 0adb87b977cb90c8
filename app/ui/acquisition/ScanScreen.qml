pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// "/scan": ISBNs typed one at a time. Single mode closes with the first valid one; batch mode
// queues them (the strip on the left), lets the queue be reviewed and files it in one go. Back
// (button, key or the bar's arrow) asks the controller first.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ScanScreenController controller:
        page ? page.controller as ScanScreenController : null
    readonly property bool ownTopBar: true
    readonly property bool batch: controller !== null && controller.batchMode
    readonly property bool queued: controller !== null && controller.queueLength > 0
    // Where the batch elements start: below the bar, and below the banner when it shows.
    readonly property real batchTop: topBar.height + (banner.visible ? banner.height : 0) + 12

    function back() {
        if (controller && controller.requestBack() && router)
            router.pop()
    }

    objectName: "scanScreen"
    focus: true
    background: PageGradient {}

    Keys.onBackPressed: (event) => { event.accepted = true; screen.back() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.back() }

    // Everything below the processing veil, back to front; the veil covers and blocks it.
    Item {
        id: below
        anchors.fill: parent
        visible: screen.controller !== null

        Item {
            id: topBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56

            RowLayout {
                anchors { fill: parent; leftMargin: 4; rightMargin: 16 }
                spacing: 4
                ToolButton {
                    objectName: "scanBack"
                    enabled: screen.controller !== null && !screen.controller.saving
                    PlainToolTip { text: Texts.tr("back", Texts.language) }
                    Accessible.name: Texts.tr("back", Texts.language)
                    contentItem: MaterialIcon { name: "arrow_back"; color: Theme.onSurface }
                    onClicked: screen.back()
                }
                PlainLabel {
                    objectName: "scanTitle"
                    Layout.fillWidth: true
                    text: Texts.tr(screen.batch ? "batch_scan_title" : "scan_isbn_title", Texts.language)
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font: Theme.text.titleLarge.font
                }
            }
        }

        ScanEntryPanel {
            anchors.fill: parent
            anchors.topMargin: screen.batchTop + (destination.visible ? destination.height + 8 : 0)
            anchors.leftMargin: strip.visible ? strip.width + 16 : 0
            anchors.bottomMargin: bottomArea.height + 24
            controller: screen.controller
        }

        Rectangle {
            id: banner
            objectName: "offlineBanner"
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: topBar.height }
            visible: screen.controller !== null && screen.controller.offline
            height: bannerRow.implicitHeight + 16
            color: "#F57C00"

            RowLayout {
                id: bannerRow
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                spacing: 10
                MaterialIcon { name: "wifi_off"; size: 20; color: "white" }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("scan_offline_banner", Texts.language)
                    color: "white"
                    font: Theme.text.labelLarge.font
                    wrapMode: Text.WordWrap
                }
            }
        }

        ScanDestinationChip {
            id: destination
            objectName: "destinationChip"
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: screen.batchTop }
            width: Math.min(implicitWidth, parent.width - 32)
            visible: screen.batch && screen.controller.hasDestination
            shelf: screen.batch && screen.controller.destinationIsShelf
            label: screen.batch ? screen.controller.destinationLabel : ""
        }

        ScanQueueStrip {
            id: strip
            objectName: "queueStrip"
            anchors { left: parent.left; leftMargin: 8; bottom: parent.bottom
                      bottomMargin: bottomArea.height + 16 }
            // As tall as its entries, up to the space between the top area and the bottom.
            height: Math.min(implicitHeight, parent.height - screen.batchTop - bottomArea.height - 16)
            visible: screen.batch && screen.queued
            controller: screen.controller
            onOpenEntry: (position) => review.show(position, false)
        }
    }

    Rectangle {
        objectName: "processingVeil"
        anchors.fill: parent
        visible: screen.controller !== null && screen.controller.processing
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
            Material.accent: "white"
        }
    }

    ScanSavingVeil {
        objectName: "savingVeil"
        anchors.fill: parent
        visible: screen.controller !== null && screen.controller.saving
        controller: screen.controller
    }

    ColumnLayout {
        id: bottomArea
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 16; rightMargin: 16; bottomMargin: 16 }
        visible: screen.controller !== null
        spacing: 12

        ScanStatusCard {
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignHCenter
            visible: screen.batch
            controller: screen.controller
            onReview: review.show(0, true)
        }

        ThemedButton {
            objectName: "scanBottomButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignHCenter
            enabled: screen.controller !== null && !screen.controller.saving
            iconName: !screen.batch ? "keyboard" : screen.queued ? "save" : "close"
            text: !screen.batch ? Texts.tr("btn_enter_manually", Texts.language)
                : screen.queued ? Texts.tr("batch_scan_save", Texts.language) + " ("
                                  + screen.controller.queueLength + ")"
                : Texts.tr("done", Texts.language)
            onClicked: screen.controller.bottomAction()
        }
    }

    ScanReviewSheet {
        id: review
        controller: screen.controller
    }

    ScanPrompts {
        controller: screen.controller
    }
}
