import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// The application window: the router's root stack of pages.
ApplicationWindow {
    id: window

    required property AppRouter router
    // Sheets opened from outside any view, and the snack bar shown above them.
    property SheetHost sheets: null
    property SnackBarHost snackBars: null
    // The dialogs and pickers of the window's actions, and their spinners.
    property ViewPrompts prompts: null
    property BackupActions backupActions: null
    property ImportActions importActions: null
    // The celebration overlays: over this stack of pages, and over the whole window.
    property CelebrationService celebrations: null

    width: 1280
    height: 800
    visible: true
    title: ""
    // Stock controls take their colours and font from the active theme.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: Theme.pageBackground
    Material.foreground: Theme.onSurface
    color: Theme.pageBackground
    font: Theme.font

    PageStack {
        id: rootStack
        objectName: "rootStack"
        anchors.fill: parent
        pages: window.router.rootPages
        firstPageOverFrames: true
    }

    // A press closes the tool tip the controls share (ToolTip.visible: hovered): a tap is no
    // hover, and the tip would stay drawn until the pointer left the control.
    Connections {
        target: PointerPresses
        function onPressed() { rootStack.ToolTip.toolTip.close() }
    }

    Loader {
        anchors.fill: parent
        active: window.celebrations !== null
        sourceComponent: OverlayLayer {
            objectName: "pageOverlayLayer"
            host: window.celebrations.pageLayer
        }
    }

    // Given by the application root; a window made without them has no hosted sheets.
    Loader {
        anchors.fill: parent
        active: window.sheets !== null && window.snackBars !== null
        sourceComponent: SheetLayer {
            host: window.sheets
            snackBars: window.snackBars
        }
    }

    Loader {
        anchors.fill: parent
        active: window.prompts !== null
        sourceComponent: WindowPrompts { prompts: window.prompts }
    }
    Loader {
        active: window.backupActions !== null
        sourceComponent: LoadingVeil { overlay: window.backupActions.loading }
    }
    Loader {
        active: window.importActions !== null
        sourceComponent: LoadingVeil { overlay: window.importActions.loading }
    }

    Loader {
        anchors.fill: parent
        active: window.celebrations !== null
        sourceComponent: OverlayLayer {
            objectName: "rootOverlayLayer"
            host: window.celebrations.rootLayer
        }
    }
}
