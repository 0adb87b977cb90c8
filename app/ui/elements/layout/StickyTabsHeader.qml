pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The pinned tab row of a page with tabs, on the header gradient. With search available (a
// handler for each of open, close and change) a magnifier opens a search row in its place.
HeaderGradient {
    id: header

    property var tabs: []
    property int currentIndex: 0
    property bool isSearching: false
    property var onOpenSearch: null
    property var onCloseSearch: null
    property var onSearchChanged: null
    readonly property bool searchAvailable: typeof onOpenSearch === "function"
                                            && typeof onCloseSearch === "function"
                                            && typeof onSearchChanged === "function"
    readonly property bool searchShown: searchAvailable && isSearching

    signal tabTapped(int index)

    // A closed search row starts empty when it opens again.
    onSearchShownChanged: if (!searchShown) search.clear()

    height: 48

    RowLayout {
        objectName: "sticky_tabs_tabs"
        anchors.fill: parent
        opacity: header.searchShown ? 0 : 1
        visible: opacity > 0
        spacing: 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Repeater {
            model: header.tabs
            delegate: AbstractButton {
                required property int index
                required property string modelData
                objectName: "sticky_tabs_tab_" + index
                Accessible.name: modelData
                Layout.fillHeight: true
                Layout.fillWidth: true
                onClicked: header.tabTapped(index)
                contentItem: PlainLabel {
                    text: parent.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Theme.text.titleSmall.font
                    color: parent.index === header.currentIndex ? "white" : Qt.rgba(1, 1, 1, 0.7)
                    // Tabs on the header gradient: white for the current one, white at 70 % for
                    // the others.
                    property bool colorsByDesign: true
                    elide: Text.ElideRight
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 3
                    visible: parent.index === header.currentIndex
                    color: "white"
                }
            }
        }
        ToolButton {
            objectName: "stickyTabsSearch"
            visible: header.searchAvailable
            PlainToolTip { text: Texts.tr("search_books", Texts.language) }
            Accessible.name: Texts.tr("search_books", Texts.language)
            contentItem: MaterialIcon { name: "search"; color: "white" }
            onClicked: header.onOpenSearch()
        }
    }
    RowLayout {
        objectName: "sticky_tabs_search"
        anchors.fill: parent
        opacity: header.searchShown ? 1 : 0
        visible: opacity > 0
        spacing: 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ToolButton {
            PlainToolTip { text: Texts.tr("cancel", Texts.language) }
            Accessible.name: Texts.tr("cancel", Texts.language)
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: header.onCloseSearch()
        }
        TextField {
            id: search
            objectName: "stickyTabsSearchField"
            Layout.fillWidth: true
            focus: header.searchShown
            placeholderText: Texts.tr("search_books", Texts.language)
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.7)
            color: "white"
            background: null
            onTextEdited: header.onSearchChanged(text)
        }
        ToolButton {
            objectName: "stickyTabsClear"
            visible: search.text.length > 0
            PlainToolTip { text: Texts.tr("cancel", Texts.language) }
            Accessible.name: Texts.tr("cancel", Texts.language)
            contentItem: MaterialIcon { name: "close"; color: "white" }
            onClicked: {
                search.clear()
                header.onSearchChanged("")
            }
        }
        Item {
            visible: search.text.length === 0
            Layout.preferredWidth: 48
        }
    }
}
