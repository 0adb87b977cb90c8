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

    // 1280 × 800, or the screen's free room when it has less: a window wider than its screen
    // hides its right side (the page's actions, the floating buttons) out of reach.
    width: Math.min(1280, Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 1280)
    height: Math.min(800, Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 800)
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
