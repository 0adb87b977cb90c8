import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The operations linked devices sent, waiting for a decision: a banner with their number, approve
// or reject all (and reset the sync log), then one card per operation; pull down to reload.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property SyncReviewController controller:
        page ? page.controller as SyncReviewController : null
    readonly property bool ownTopBar: true

    objectName: "syncReviewScreen"
    background: PageGradient {}

    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: DevicePageBar {
        title: Texts.tr("sync_review_title", Texts.language)
        onBack: if (screen.router && !screen.router.pop()) screen.router.navigate("/device-pairing")
    }

    BusyIndicator {
        objectName: "syncReviewLoading"
        anchors.centerIn: parent
        visible: screen.controller !== null && screen.controller.isLoading
        running: visible
    }

    PremiumEmptyState {
        objectName: "syncReviewEmpty"
        anchors.centerIn: parent
        visible: screen.controller !== null && !screen.controller.isLoading
                 && screen.controller.isEmpty
        icon: "check_circle"
        // The check itself: 48, in the muted text colour at half opacity.
        iconSize: 48
        iconColor: Theme.fade(Theme.onSurfaceVariant, 0.5)
        accentColor: Theme.onSurfaceVariant
        title: Texts.tr("sync_review_empty_title", Texts.language)
        message: Texts.tr("sync_review_empty_subtitle", Texts.language)
    }

    ListView {
        id: list
        objectName: "syncReviewList"
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        width: Math.min(parent.width - 32, 720)
        visible: screen.controller !== null && !screen.controller.isLoading
                 && !screen.controller.isEmpty
        clip: true
        spacing: 12
        bottomMargin: 24
        boundsBehavior: Flickable.DragOverBounds
        // No current item: the view would otherwise scroll the banner away to show the first card.
        currentIndex: -1
        onDragEnded: if (originY - topMargin - contentY > 64) screen.controller.refresh()
        // The banner and the buttons come first whenever the list shows again or its header
        // changes height.
        function showTop() {
            if (!moving && !dragging)
                positionViewAtBeginning()
        }
        onVisibleChanged: if (visible) Qt.callLater(showTop)
        onHeaderItemChanged: if (headerItem) headerItem.heightChanged.connect(() => Qt.callLater(showTop))
        model: screen.controller ? screen.controller.operations : null

        header: ColumnLayout {
            width: list.width
            spacing: 12

            // The gap above the banner (the list's own top margin is lost when it goes back to
            // its beginning).
            Item { implicitHeight: 4 }

            Rectangle {
                objectName: "syncReviewBanner"
                Layout.fillWidth: true
                implicitHeight: bannerRow.implicitHeight + 24
                radius: 14
                color: Theme.fade(Theme.primary, 0.08)
                border.width: 1
                border.color: Theme.fade(Theme.primary, 0.25)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: banner.text
                RowLayout {
                    id: bannerRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              leftMargin: 16; rightMargin: 16 }
                    spacing: 12
                    MaterialIcon { name: "sync"; size: 22; color: Theme.primary }
                    PlainLabel {
                        id: banner
                        Layout.fillWidth: true
                        text: screen.controller ? screen.controller.bannerText : ""
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurface
                        wrapMode: Text.WordWrap
                    }
                }
            }
            // A link brought level after a restore, rollback or reset: the cards are what the
            // two libraries held differently.
            Repeater {
                model: screen.controller ? screen.controller.levelNotices : []
                delegate: PlainLabel {
                    required property string modelData
                    objectName: "syncReviewLevelNotice"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    Layout.rightMargin: 4
                    text: modelData
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ThemedButton {
                    id: approveAll
                    objectName: "syncReviewApproveAll"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    tint: "#2E7D32"
                    iconName: "check_circle"
                    text: Texts.tr("sync_review_approve_all", Texts.language)
                    PlainToolTip { text: Texts.tr("sync_review_approve_all", Texts.language) }
                    onClicked: screen.controller.approveAll()
                }
                ThemedButton {
                    id: rejectAll
                    objectName: "syncReviewRejectAll"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    kind: "outlined"
                    Layout.preferredHeight: approveAll.implicitHeight
                    text: Texts.tr("sync_review_reject_all", Texts.language)
                    PlainToolTip { text: Texts.tr("sync_review_reject_all", Texts.language) }
                    onClicked: screen.controller.rejectAll()
                    contentItem: Row {
                        spacing: 8
                        anchors.centerIn: parent
                        MaterialIcon {
                            name: "cancel"
                            size: rejectAll.font.pixelSize + 4
                            color: Theme.error
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PlainLabel {
                            text: rejectAll.text
                            font: rejectAll.font
                            color: Theme.error
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: Theme.outlinedButton.radius
                        color: rejectAll.hovered ? Theme.fade(Theme.error, 0.06) : "transparent"
                        border.width: 1
                        border.color: Theme.error
                    }
                }
            }
            ThemedButton {
                objectName: "syncReviewReset"
                Layout.alignment: Qt.AlignHCenter
                kind: "text"
                iconName: "cleaning_services"
                text: Texts.tr("sync_reset_all", Texts.language)
                onClicked: screen.controller.resetAll()
            }
            Item { implicitHeight: 2 }
        }

        delegate: PendingOpCard {
            width: ListView.view.width
            onApproveRequested: id => screen.controller.approve(id)
            onRejectRequested: id => screen.controller.reject(id)
        }
        footer: Item { width: 1; height: 24 }
    }

    DevicePrompts {
        source: screen.controller ? screen.controller.prompts : null
    }
}
