import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Another library's catalogue: its directory card, where the books came from and how old they
// are, the relay's progress, then the books in a grid of covers, on a shelf or in a list; a
// placeholder shelf while the relay connects; the empty and offline views.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property PeerLibraryController controller:
        page ? page.controller as PeerLibraryController : null
    readonly property bool ownTopBar: true

    objectName: "peerLibraryScreen"
    background: PageGradient {}
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: Loader {
        active: screen.controller !== null
        height: active ? 60 : 0
        sourceComponent: PeerLibraryTopBar { controller: screen.controller }
    }

    BusyIndicator {
        objectName: "peerLibraryLoading"
        anchors.centerIn: parent
        visible: screen.controller !== null && screen.controller.bodyState === "loading"
        running: visible
    }

    // The library cannot be shown: offline, nothing stored, no relay.
    ColumnLayout {
        objectName: "peerLibraryOffline"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: screen.controller !== null && screen.controller.bodyState === "offline"
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 112
            implicitHeight: 112
            radius: 56
            color: Theme.fade(Theme.onSurfaceVariant, 0.10)
            MaterialIcon {
                anchors.centerIn: parent
                name: "cloud_off"
                size: 60
                color: Theme.onSurfaceVariant
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: Texts.tr("peer_offline", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.headlineMedium.font
            color: Theme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            objectName: "peerLibraryOfflineReason"
            text: screen.controller !== null && screen.controller.offlineReason === "not_kept"
                  ? Texts.tr("peer_offline_catalogue_not_kept", Texts.language)
                  : Texts.tr("peer_offline_library_unavailable", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.4
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
        ThemedButton {
            id: retry
            objectName: "peerLibraryRetry"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: Texts.tr("retry", Texts.language)
            iconName: "refresh"
            onClicked: screen.controller.retry()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: screen.controller !== null && screen.controller.bodyState === "content"
        spacing: 10

        HubProfileBanner {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.maximumWidth: 760
            visible: screen.controller !== null && screen.controller.banner.shown === true
            info: screen.controller ? screen.controller.banner : ({})
            location: screen.controller ? screen.controller.location : null
            onWebsiteOpened: screen.controller.openWebsite()
        }
        PeerStalenessBar {
            Layout.leftMargin: 16
            Layout.topMargin: screen.controller && screen.controller.banner.shown ? 0 : 12
            Layout.maximumWidth: screen.width - 32
            staleness: screen.controller ? screen.controller.staleness
                                         : ({icon: "", label: "", age: "", note: ""})
        }
        ProgressBar {
            objectName: "peerRelayProgress"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: screen.controller !== null && screen.controller.relayProgressShown
            value: screen.controller ? screen.controller.relayProgress : 0
        }
        RecentlyAddedCarousel {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.preferredHeight: implicitHeight
            carousel: screen.controller ? screen.controller.carousel : null
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                active: screen.controller !== null && screen.controller.listState === "books"
                sourceComponent: screen.controller === null ? null
                                 : screen.controller.viewMode === "list" ? rowsView
                                 : screen.controller.viewMode === "shelf" ? shelfView : gridView
            }
            BookshelfSkeleton {
                objectName: "peerRelaySkeleton"
                anchors { fill: parent; margins: 16 }
                visible: screen.controller !== null && screen.controller.listState === "connecting"
                spineCount: 18
                message: Texts.tr("connecting_via_relay", Texts.language)
            }
            ColumnLayout {
                objectName: "peerLibraryEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: screen.controller !== null && screen.controller.listState === "empty"
                spacing: 12

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 112
                    implicitHeight: 112
                    radius: 56
                    color: Theme.fade(Theme.primary, 0.10)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "auto_stories"
                        size: 60
                        color: Theme.primary
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    text: Texts.tr("no_books_found", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: Theme.text.headlineMedium.font
                    color: Theme.onSurface
                }
                ThemedButton {
                    id: sync
                    objectName: "peerLibrarySync"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    text: Texts.tr("sync_library", Texts.language)
                    iconName: "sync"
                    onClicked: screen.controller.refresh()
                }
                RowLayout {
                    objectName: "peerLibraryOfflineNote"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen.controller !== null && !screen.controller.isOnline
                    spacing: 6
                    MaterialIcon { name: "cloud_off"; size: 18; color: Theme.onSurfaceVariant }
                    PlainLabel {
                        text: Texts.tr("peer_offline", Texts.language)
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    Component {
        id: gridView
        BookCoverGrid {
            model: screen.controller.books
            usePeerCache: true
            showMore: screen.controller.hasMore
            badgeOf: status => screen.controller.statusBadge(status)
            onOpened: index => screen.controller.openBook(index)
            onNearEnd: screen.controller.loadMore()
            onPulled: screen.controller.refresh()
        }
    }
    Component {
        id: shelfView
        BookshelfView {
            rows: screen.controller.shelfRows
            footer: Item {
                width: parent ? parent.width : 0
                height: footerText.text.length > 0 || screen.controller.isLoadingMore ? 48 : 0
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: screen.controller.hasMore && screen.controller.isLoadingMore
                    running: visible
                }
                PlainLabel {
                    id: footerText
                    objectName: "peerShelfFooter"
                    anchors.centerIn: parent
                    text: screen.controller.shelfFooter
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                }
            }
            onOpened: bookRow => screen.controller.openBook(bookRow)
            onNearEnd: screen.controller.loadMore()
            onPulled: screen.controller.refresh()
        }
    }
    Component {
        id: rowsView
        PeerBookRows { controller: screen.controller }
    }

    Loader {
        active: screen.controller !== null
        sourceComponent: PeerLibraryPrompts { source: screen.controller.prompts }
    }
}
