import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One book list of the library page: the reorder bar while a shelf is put in order, the toolbar,
// then the books as covers, spines, cards or grouped by collection, the welcome page of an empty
// library, or the empty state of filters that match nothing.
Item {
    id: screen

    required property BookListController controller
    // Room kept free under the last row for the page's floating buttons.
    property real bottomClearance: 0
    // The strip at the bottom the books' views leave to those buttons where they would lie over
    // the books; the welcome page, with nothing under them, keeps the whole height.
    property real bottomBand: 0
    readonly property real listBottomMargin: Math.max(16, bottomClearance)

    // Once the first frame is on screen the peers' catalogues are brought up to date.
    Connections {
        id: firstFrame
        target: screen.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            screen.controller.firstFrameShown()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle { // the reorder bar
            objectName: "reorderBar"
            visible: screen.controller.isReordering
            Layout.fillWidth: true
            implicitHeight: 64
            color: Theme.primary
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("reordering_shelf", Texts.language)
                    color: "white"
                    font.pixelSize: 18
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "reorderSortByAuthor"
                    PlainToolTip { text: Texts.tr("sort_by_author_az", Texts.language) }
                    Accessible.name: Texts.tr("sort_by_author_az", Texts.language)
                    contentItem: MaterialIcon { name: "sort_by_alpha"; color: "white" }
                    onClicked: screen.controller.autoSortByAuthor()
                }
                ToolButton {
                    objectName: "reorderSave"
                    PlainToolTip { text: Texts.tr("save_shelf_order", Texts.language) }
                    Accessible.name: Texts.tr("save_shelf_order", Texts.language)
                    contentItem: MaterialIcon { name: "check"; color: "white" }
                    onClicked: screen.controller.saveOrder()
                }
                ToolButton {
                    objectName: "reorderCancel"
                    PlainToolTip { text: Texts.tr("cancel", Texts.language) }
                    Accessible.name: Texts.tr("cancel", Texts.language)
                    contentItem: MaterialIcon { name: "close"; color: "white" }
                    onClicked: screen.controller.cancelReorder()
                }
            }
        }

        BookListToolbar {
            Layout.fillWidth: true
            controller: screen.controller
        }

        RecentlyAddedCarousel {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: visible ? 4 : 0
            Layout.bottomMargin: visible ? 8 : 0
            Layout.preferredHeight: implicitHeight
            carousel: screen.controller.carousel
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "bookListLoading"
                anchors.centerIn: parent
                running: screen.controller.isLoading
                visible: running
            }

            ScrollView { // the welcome page of an empty library
                objectName: "bookListWelcome"
                anchors.fill: parent
                visible: screen.controller.isZeroState
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Item { Layout.preferredHeight: 48 }
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        width: 112; height: 112; radius: 56
                        color: Theme.fade(Theme.primary, 0.1)
                        MaterialIcon { anchors.centerIn: parent; name: "menu_book"; size: 64; color: Theme.primary }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        text: Texts.tr("welcome_title", Texts.language)
                        font: Theme.text.headlineMedium.font
                        color: Theme.onSurface
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        text: Texts.tr("welcome_subtitle", Texts.language)
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurfaceVariant
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    ThemedButton {
                        objectName: "scanFirstBook"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 24
                        iconName: "qr_code_scanner"
                        text: Texts.tr("scan_first_book", Texts.language)
                        onClicked: screen.controller.scanFirstBook()
                    }
                    ThemedButton {
                        objectName: "searchBookOnline"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 12
                        kind: "outlined"
                        iconName: "public"
                        text: Texts.tr("btn_search_book_online", Texts.language)
                        onClicked: screen.controller.searchOnline()
                    }
                    ThemedButton {
                        objectName: "addFirstBook"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 12
                        kind: "outlined"
                        iconName: "edit"
                        text: Texts.tr("add_book_button", Texts.language)
                        onClicked: screen.controller.addFirstBook()
                    }
                    ThemedButton {
                        objectName: "importBookList"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 12
                        Layout.bottomMargin: 24
                        kind: "outlined"
                        iconName: "upload_file"
                        text: Texts.tr("import_book_list", Texts.language)
                        onClicked: screen.controller.importList()
                    }
                }
            }

            PremiumEmptyState {
                objectName: "bookListEmpty"
                anchors.centerIn: parent
                visible: screen.controller.showsEmptyState
                title: Texts.tr("no_books_found", Texts.language)
                message: Texts.tr("search_empty_desc", Texts.language)
                icon: "search_off"
                actionLabel: screen.controller.hasFilters ? Texts.tr("reset_filters", Texts.language) : ""
                onAction: screen.controller.hasFilters ? function() { screen.controller.resetAllFilters() } : null
            }

            Loader {
                id: booksView
                // The first view of the books is built a turn of the event loop after the books
                // arrive, so taking in the list and laying out the first tiles are not one long
                // stall, and over several frames, its tiles coming in as they are made; later
                // changes show at once.
                readonly property bool ready: !screen.controller.isLoading
                                              && screen.controller.shownCount > 0
                property bool armed: false
                property bool viewShown: false
                anchors.fill: parent
                anchors.bottomMargin: screen.bottomBand
                active: ready && armed
                asynchronous: !viewShown
                onStatusChanged: if (status === Loader.Ready) viewShown = true
                onReadyChanged: if (ready && !armed) armView.start()
                Component.onCompleted: if (ready) armView.start()
                Timer {
                    id: armView
                    interval: 0
                    onTriggered: booksView.armed = true
                }
                sourceComponent: screen.controller.isReordering ? reorderList
                                 : screen.controller.viewMode === "groupedCollections" ? groupedView
                                 : screen.controller.viewMode === "spineShelf" ? shelfView
                                 : screen.controller.viewMode === "list" ? cardList : coverGrid
            }
        }
    }

    Component {
        id: coverGrid
        BookCoverGrid {
            bottomMargin: screen.listBottomMargin
            model: screen.controller.books
            badgeOf: status => screen.controller.statusBadge(status)
            statusActions: true
            onOpened: index => screen.controller.openBook(index)
            onStatusPicked: index => screen.controller.pickStatus(index)
            onPulled: screen.controller.reload()
        }
    }
    Component {
        id: groupedView
        Item {
            BusyIndicator {
                objectName: "collectionGroupsLoading"
                anchors.centerIn: parent
                running: screen.controller.isLoadingGroups
                visible: running
            }
            CollectionGroupGrid {
                anchors.fill: parent
                view.bottomMargin: screen.listBottomMargin
                visible: !screen.controller.isLoadingGroups
                controller: screen.controller
            }
        }
    }
    Component {
        id: shelfView
        BookshelfView {
            bottomMargin: screen.listBottomMargin
            rows: screen.controller.shelfRows
            onOpened: bookRow => screen.controller.openBook(bookRow)
            onPulled: screen.controller.reload()
        }
    }
    Component {
        id: cardList
        ListView {
            objectName: "bookCardList"
            clip: true
            topMargin: 8
            bottomMargin: screen.listBottomMargin
            model: screen.controller.books
            // Pulled down past its top, the list reloads; a flick stops at the ends.
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (verticalOvershoot < -72) screen.controller.reload()
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: heroItem
                required property int index
                required property var bookId
                required property string coverUrl
                required property string readingStatus
                required property string author
                required property string title
                width: ListView.view ? ListView.view.width : 600
                height: heroCard.implicitHeight
                PremiumBookCard {
                    id: heroCard
                    x: 16
                    width: parent.width - 32
                    isHero: true
                    title: heroItem.title
                    author: heroItem.author
                    coverUrl: heroItem.coverUrl
                    readingStatus: heroItem.readingStatus
                    bookId: heroItem.bookId
                    badgeInfo: heroItem.readingStatus.length > 0
                               ? screen.controller.statusBadge(heroItem.readingStatus) : ({})
                    hasStatusAction: true
                    onTapped: screen.controller.openBook(heroItem.index)
                    onStatusTapped: screen.controller.pickStatus(heroItem.index)
                }
            }
        }
    }
    Component {
        id: reorderList
        ListView {
            id: order
            objectName: "reorderList"
            clip: true
            model: screen.controller.books
            delegate: ItemDelegate {
                id: entry
                required property int index
                required property string title
                required property string author
                required property string coverUrl
                width: order.width
                height: 64
                z: handle.active ? 2 : 1
                contentItem: RowLayout {
                    spacing: 12
                    CachedBookCover {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 56
                        coverUrl: entry.coverUrl
                        borderRadius: 4
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel { Layout.fillWidth: true; text: entry.title; elide: Text.ElideRight; font.bold: true }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: entry.author.length > 0 ? entry.author : Texts.tr("unknown", Texts.language)
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Item {
                        Layout.preferredWidth: 40
                        Layout.fillHeight: true
                        MaterialIcon { anchors.centerIn: parent; name: "drag_handle" }
                        DragHandler {
                            id: handle
                            objectName: "reorderHandle"
                            target: null
                            xAxis.enabled: false
                            onActiveChanged: {
                                if (!active) {
                                    const steps = Math.round(translation.y / entry.height)
                                    const to = Math.max(0, Math.min(order.count - 1, entry.index + steps))
                                    screen.controller.moveBook(entry.index, to)
                                }
                            }
                        }
                    }
                }
                transform: Translate { y: handle.active ? handle.translation.y : 0 }
            }
        }
    }

    ReadingStatusPickerSheet {
        picker: screen.controller.statusPicker
    }
    CollectionGroupBottomSheet {
        groupSheet: screen.controller.groupSheet
    }
}
