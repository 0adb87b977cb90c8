import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The bar of another library's page, a plain bar in the theme's top-bar colours (not the main
// pages' gradient): back, the library's name and its caption dimmed under it (or the search field
// while searching), then search, refresh and the view switch.
Rectangle {
    id: bar

    required property PeerLibraryController controller
    readonly property color ink: Theme.topBar.iconColor
    readonly property color titleInk: Theme.topBar.titleColor
    // The caption is dimmed as far as it stays readable on the bar.
    readonly property color captionInk: Theme.readableOn(Theme.fade(Theme.topBar.foreground, 0.7),
                                                         Theme.topBar.background)

    implicitHeight: 60
    color: Theme.topBar.background

    RowLayout {
        anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
        spacing: 2

        ToolButton {
            objectName: "peerLibraryBack"
            PlainToolTip { text: Texts.tr("back", Texts.language) }
            Accessible.name: Texts.tr("back", Texts.language)
            contentItem: MaterialIcon { name: "arrow_back"; color: bar.ink }
            onClicked: bar.controller.goBack()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            visible: !bar.controller.isSearching
            PlainLabel {
                objectName: "peerLibraryTitle"
                Layout.fillWidth: true
                text: bar.controller.title
                elide: Text.ElideRight
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
                color: bar.titleInk
                font: Theme.topBar.titleFont
            }
            PlainLabel {
                objectName: "peerLibraryCaption"
                Layout.fillWidth: true
                visible: bar.controller.caption.length > 0
                text: bar.controller.caption
                elide: Text.ElideRight
                maximumLineCount: 1
                // Smaller, as the name above it, before it is cut (the largest text size).
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: bar.captionInk
                font.family: Theme.fontFamily
                font.pixelSize: 12 * Theme.textScale
                font.italic: true
            }
        }
        TextField {
            id: searchField
            objectName: "peerLibrarySearchField"
            Layout.fillWidth: true
            visible: bar.controller.isSearching
            placeholderText: Texts.tr("peer_library_search_hint", Texts.language)
            placeholderTextColor: bar.captionInk
            color: bar.titleInk
            font: Theme.text.bodyLarge.font
            background: Item {}
            onVisibleChanged: if (visible) {
                text = bar.controller.searchText
                forceActiveFocus()
            }
            onTextEdited: bar.controller.editSearch(text)
        }
        ToolButton {
            objectName: "peerLibrarySearchToggle"
            PlainToolTip { text: Texts.tr("search", Texts.language) }
            Accessible.name: Texts.tr("search", Texts.language)
            contentItem: MaterialIcon {
                name: bar.controller.isSearching ? "close" : "search"
                color: bar.ink
            }
            onClicked: bar.controller.toggleSearch()
        }
        Item {
            visible: !bar.controller.isSearching
            implicitWidth: 40
            implicitHeight: 40
            BusyIndicator {
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: bar.controller.syncBusy
                running: visible
                palette.dark: bar.ink
            }
            ToolButton {
                objectName: "peerLibraryRefresh"
                anchors.fill: parent
                visible: !bar.controller.syncBusy
                PlainToolTip { text: Texts.tr("sync_library", Texts.language) }
                Accessible.name: Texts.tr("sync_library", Texts.language)
                contentItem: MaterialIcon { name: "sync"; color: bar.ink }
                onClicked: bar.controller.refresh()
            }
        }
        ToolButton {
            objectName: "peerLibraryViewSwitch"
            visible: bar.controller.viewSwitchShown
            PlainToolTip { text: Texts.tr("toggle_view", Texts.language) }
            Accessible.name: Texts.tr("toggle_view", Texts.language)
            contentItem: MaterialIcon { name: bar.controller.viewIcon; color: bar.ink }
            onClicked: bar.controller.cycleView()
        }
    }
}
