import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The top bar of the main pages on the header gradient: the logo (back to the library), the
// title with the library's name under it (a tap renames the library), then the bell, quick
// actions, the page's own actions, settings and the avatar. A narrow bar keeps its title: its
// less used buttons, and the page's actions that it has as menu entries, go into a menu.
Item {
    id: bar

    required property ShellController controller
    property AppRouter router
    property string title
    property Component leading: null
    property bool transparent: false
    property bool showScanAndSearch: false
    // The page's help set in HelpTopics ("library", "dashboard", …); "" for none.
    property string helpPage: ""
    default property alias actions: pageActions.data
    // The page's own actions as entries of the overflow menu, for a narrow bar where their
    // buttons would take the title's room: each {name, glyph, text, run}.
    property var menuActions: []
    property real windowWidth: width
    // A narrow bar keeps its title: scanning, the online search, help and settings move into
    // the overflow menu.
    readonly property bool compact: windowWidth <= 600
    readonly property bool backShown: !leading && !controller.drawerButtonShown(windowWidth)
                                      && !!router && router.canPop && router.location !== "/onboarding"
    // A narrow bar with a back arrow has the least room for its title: the arrow is the way out,
    // so the logo steps aside, and the quick-actions button keeps its icon alone.
    readonly property bool crowded: compact && backShown

    objectName: "zorbelAppBar"
    implicitHeight: 56

    HeaderGradient {
        anchors.fill: parent
        visible: !bar.transparent
        Accessible.ignored: true
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 8; rightMargin: bar.controller.avatarShown ? 0 : 8 }
        spacing: 0

        Loader {
            Layout.preferredWidth: item ? 40 : 0
            sourceComponent: bar.leading ? bar.leading
                : bar.controller.drawerButtonShown(bar.windowWidth) ? menuButton
                : bar.backShown ? backButton
                : null
        }
        Item {
            id: titleBox
            objectName: "titleBox"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            clip: true
            readonly property var layout: bar.controller.titleLayout(width)
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.title + " " + bar.controller.libraryName

            RowLayout {
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: titleBox.layout.gap

                AbstractButton {
                    objectName: "logoButton"
                    visible: !bar.crowded
                    Layout.preferredWidth: titleBox.layout.logoSize
                    Layout.minimumWidth: titleBox.layout.logoSize
                    Layout.preferredHeight: titleBox.layout.logoSize
                    padding: 0
                    Accessible.name: Texts.tr("go_to_library", Texts.language)
                    onClicked: bar.controller.goTo("/books")
                    contentItem: VellumoraLogo { size: titleBox.layout.logoSize }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    // A long title elides instead of squeezing the logo.
                    Layout.preferredWidth: 1
                    visible: titleBox.layout.showTitle
                    spacing: 0
                    PlainLabel {
                        id: barTitle
                        // Alone in a narrow bar, a long title takes two lines of the bar's
                        // height; beside the library's name, one. Either is set smaller
                        // before it would elide, and a title too long for one line even so
                        // takes the library name's place.
                        readonly property bool tooLongForOneLine: bar.compact && width > 0
                                                                  && smallest.implicitWidth > width
                        readonly property bool twoLines: bar.compact
                                                         && (!titleBox.layout.showLibraryName
                                                             || tooLongForOneLine)
                        objectName: "barTitle"
                        Layout.fillWidth: true
                        Layout.preferredHeight: twoLines ? bar.height - 8 : -1
                        text: bar.title
                        color: "white"
                        // The bar's title is white on the header gradient, at any size it takes.
                        property bool colorsByDesign: true
                        font.family: Theme.fontFamily
                        font.pixelSize: twoLines ? twoLineSize(width) : titleBox.layout.titleSize
                        font.bold: true
                        font.letterSpacing: tracking
                        // On two lines the size is chosen by wrapping the words as the label
                        // does: a fit to the box alone keeps the largest size and cuts a third
                        // line off.
                        fontSizeMode: twoLines ? Text.FixedSize : Text.HorizontalFit
                        minimumPixelSize: 11
                        wrapMode: twoLines ? Text.WordWrap : Text.NoWrap
                        maximumLineCount: twoLines ? 2 : 1
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight

                        // The largest size from the layout's down to the smallest at which the
                        // title's words wrap into two lines of `room`.
                        // (Read from `tracking`, not the font, which holds the size it sets.)
                        readonly property real tracking: 0.5
                        function twoLineSize(room) {
                            const words = text.split(/\s+/).filter(w => w.length > 0)
                            const wide = (w, scale) => reference.advanceWidth(w) * scale
                                                       + tracking * w.length
                            for (let size = titleBox.layout.titleSize; size >= minimumPixelSize;
                                 --size) {
                                const scale = size / reference.font.pixelSize
                                let lines = 1
                                let used = 0
                                for (const w of words) {
                                    const word = wide(w, scale)
                                    // A word wider than the line would be cut at this size.
                                    if (word > room - 1) {
                                        lines = 3
                                        break
                                    }
                                    const next = used === 0 ? word : used + wide(" ", scale) + word
                                    if (next <= room - 1) {
                                        used = next
                                    } else {
                                        ++lines
                                        used = word
                                    }
                                }
                                if (lines <= 2)
                                    return size
                            }
                            // One word longer than the bar is wide even then: a point smaller.
                            return minimumPixelSize - 1
                        }
                        FontMetrics {
                            id: reference
                            font.family: barTitle.font.family
                            font.bold: true
                            font.pixelSize: 100
                        }

                        // The title on one line at the smallest size it may take.
                        Text {
                            id: smallest
                            visible: false
                            textFormat: Text.PlainText
                            renderType: barTitle.renderType
                            text: barTitle.text
                            font.family: barTitle.font.family
                            font.bold: true
                            font.letterSpacing: 0.5
                            font.pixelSize: barTitle.minimumPixelSize
                        }
                    }
                    AbstractButton {
                        objectName: "libraryNameButton"
                        Layout.fillWidth: true
                        visible: titleBox.layout.showLibraryName && !barTitle.twoLines
                        onClicked: {
                            renameDialog.active = true
                            renameDialog.item.open()
                        }
                        contentItem: RowLayout {
                            spacing: 4
                            PlainLabel {
                                objectName: "libraryNameLabel"
                                Layout.maximumWidth: titleBox.width - 60
                                text: bar.controller.libraryName
                                color: "white"
                                // White on the header gradient, as the bar's title.
                                property bool colorsByDesign: true
                                font.family: Theme.fontFamily
                                font.pixelSize: titleBox.layout.nameSize
                                font.letterSpacing: 0.3
                                elide: Text.ElideRight
                            }
                            MaterialIcon {
                                name: "edit"
                                size: titleBox.layout.nameSize - 1
                                color: Qt.rgba(1, 1, 1, 0.5)
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }
                }
            }
        }

        Item { Layout.preferredWidth: 5; visible: bell.visible }
        NotificationBell {
            id: bell
            visible: bar.controller.notificationsEnabled
            controller: bar.controller
        }
        AbstractButton {
            id: quick
            objectName: "quickActionsButton"
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            padding: 8
            Accessible.name: Texts.tr("quick_actions_title", Texts.language)
            onClicked: bar.controller.openQuickActions()
            // Its icon alone names it on hover.
            PlainToolTip {
                text: Texts.tr("quick_actions_title", Texts.language)
                visible: bar.crowded && quick.hovered
                delay: 400
            }
            background: Rectangle {
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    // The primary, deepened until its white label reads at both ends.
                    GradientStop { position: 0; color: Theme.fillUnderWhite(Theme.primary, 1, 0.85) }
                    GradientStop {
                        position: 1
                        color: Theme.fade(Theme.fillUnderWhite(Theme.primary, 1, 0.85), 0.85)
                    }
                }
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.25)
            }
            contentItem: RowLayout {
                spacing: 4
                MaterialIcon { name: "bolt"; size: 20; color: "white" }
                PlainLabel {
                    visible: !bar.crowded
                    text: bar.windowWidth > 600 ? Texts.tr("quick_actions_title", Texts.language)
                                                : Texts.tr("quick_actions_short", Texts.language)
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
        ToolButton {
            objectName: "barScanButton"
            visible: bar.showScanAndSearch && !bar.compact
            ToolTip.text: Texts.tr("scan_isbn", Texts.language)
            ToolTip.visible: hovered
            contentItem: MaterialIcon { name: "qr_code_scanner"; color: "white" }
            onClicked: bar.controller.scanFromBar()
        }
        ToolButton {
            objectName: "barSearchOnlineButton"
            visible: bar.showScanAndSearch && !bar.compact
            ToolTip.text: Texts.tr("search_online", Texts.language)
            ToolTip.visible: hovered
            contentItem: MaterialIcon { name: "travel_explore"; color: "white" }
            onClicked: bar.controller.searchOnlineFromBar()
        }
        ContextualHelpIconButton {
            id: help
            readonly property var helpSet: HelpTopics.page(bar.helpPage)
            readonly property bool offered: helpSet.titleKey !== undefined
            visible: offered && !bar.compact
            titleKey: helpSet.titleKey ?? ""
            contentKey: helpSet.contentKey ?? ""
            tips: helpSet.tips ?? []
            router: bar.router
        }
        RowLayout {
            id: pageActions
            spacing: 0
        }
        ToolButton {
            objectName: "settingsButton"
            visible: !bar.compact
            ToolTip.text: Texts.tr("tooltip_open_settings", Texts.language)
            ToolTip.visible: hovered
            ToolTip.delay: 600
            contentItem: MaterialIcon { name: "settings"; color: "white" }
            onClicked: bar.controller.goTo("/settings")
        }
        ToolButton {
            objectName: "barOverflowButton"
            visible: bar.compact
            Accessible.name: Texts.tr("more_actions", Texts.language)
            contentItem: MaterialIcon { name: "more_vert"; color: "white" }
            onClicked: overflowMenu.popup(this, 0, height)

            Menu {
                id: overflowMenu
                objectName: "barOverflowMenu"
                Instantiator {
                    model: bar.compact ? bar.menuActions : []
                    delegate: BarMenuItem {
                        required property var modelData
                        objectName: modelData.name
                        glyph: modelData.glyph
                        text: modelData.text
                        onTriggered: modelData.run()
                    }
                    onObjectAdded: (index, entry) => overflowMenu.insertItem(index, entry)
                    onObjectRemoved: (index, entry) => overflowMenu.removeItem(entry)
                }
                BarMenuItem {
                    objectName: "barOverflowScan"
                    shown: bar.showScanAndSearch
                    glyph: "qr_code_scanner"
                    text: Texts.tr("scan_isbn", Texts.language)
                    onTriggered: bar.controller.scanFromBar()
                }
                BarMenuItem {
                    objectName: "barOverflowSearchOnline"
                    shown: bar.showScanAndSearch
                    glyph: "travel_explore"
                    text: Texts.tr("search_online", Texts.language)
                    onTriggered: bar.controller.searchOnlineFromBar()
                }
                BarMenuItem {
                    objectName: "barOverflowHelp"
                    shown: help.offered
                    glyph: "help_outline"
                    text: Texts.tr("help", Texts.language)
                    onTriggered: help.openHelp()
                }
                BarMenuItem {
                    objectName: "barOverflowSettings"
                    glyph: "settings"
                    text: Texts.tr("nav_settings", Texts.language)
                    onTriggered: bar.controller.goTo("/settings")
                }
            }
        }
        AbstractButton {
            objectName: "avatarButton"
            visible: bar.controller.avatarShown
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            Accessible.name: Texts.tr("nav_profile", Texts.language)
            onClicked: bar.controller.openOnTop("/profile")
            contentItem: Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: bar.controller.avatarFill
                border.width: 2
                border.color: Qt.rgba(1, 1, 1, 0.5)
                clip: true
                // The mascot is our own picture; the image service's comes through the cover
                // loader.
                Image {
                    id: picture
                    objectName: "avatarPicture"
                    anchors.fill: parent
                    anchors.margins: 2
                    source: bar.controller.avatarIsMascot ? bar.controller.avatarUrl : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
                CoverImage {
                    id: servicePicture
                    objectName: "avatarServicePicture"
                    anchors.fill: parent
                    anchors.margins: 2
                    coverUrl: bar.controller.avatarIsMascot ? "" : bar.controller.avatarUrl
                    radius: width / 2
                    fit: "cover"
                    visible: !bar.controller.avatarIsMascot
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: picture.status !== Image.Ready
                             && servicePicture.status !== CoverImage.Ready
                    name: bar.controller.avatarIsMascot ? "face" : "person"
                    size: 22
                    color: bar.controller.avatarIsMascot ? "#7c4a03" : "#9e9e9e"
                }
            }
        }
    }

    Component {
        id: menuButton
        ToolButton {
            objectName: "drawerMenuButton"
            ToolTip.text: Texts.tr("tooltip_open_menu", Texts.language)
            ToolTip.visible: hovered
            contentItem: MaterialIcon { name: "menu"; color: "white" }
            onClicked: bar.controller.drawerRequested()
        }
    }
    Component {
        id: backButton
        ToolButton {
            objectName: "barBackButton"
            ToolTip.text: Texts.tr("back", Texts.language)
            ToolTip.visible: hovered
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: bar.router.pop()
        }
    }

    Loader { // built when first opened
        id: renameDialog
        active: false
        sourceComponent: AppDialog {
            parent: bar.Overlay.overlay
            objectName: "renameLibraryDialog"
            kind: "form"
            title: Texts.tr("rename_library_title", Texts.language)
            fieldHint: Texts.tr("rename_library_hint", Texts.language)
            confirmText: Texts.tr("save", Texts.language)
            maximumLength: 60
            onAboutToShow: fieldText = bar.controller.libraryName
            onFinished: value => {
                if (typeof value === "string")
                    bar.controller.renameLibrary(value)
            }
        }
    }
}
