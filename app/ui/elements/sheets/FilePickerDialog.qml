import QtQuick
import Vellumora.Ui

// Every file and folder dialog of the application: the system's dialog where it can be made, or
// else a dialog that says it is not available and takes the path typed in. `mode`: "open",
// "save" or "folder". Either way one of `picked(file)` or `cancelled()` follows each `open()`.
Item {
    id: picker

    property string mode: "open"
    property string title
    property var nameFilters: []
    // The file a save dialog offers, the folder a dialog starts in.
    property url currentFile
    property url currentFolder
    // The stand-in is showing (the system's dialog could not be made).
    readonly property bool typing: typedPath.visible

    signal picked(url file)
    signal cancelled()

    function open() {
        const kind = mode === "folder" ? "folder" : "file"
        if (DialogSupport.canOpen(picker, kind)) {
            if (system.status === Loader.Null)
                system.source = Qt.resolvedUrl("PlatformFileDialog.qml")
            const dialog = system.item
            if (dialog) {
                dialog.mode = mode
                dialog.title = title
                dialog.nameFilters = nameFilters
                const offered = DialogSupport.offeredFile(currentFile)
                dialog.currentFile = offered
                dialog.currentFolder = DialogSupport.startFolder(currentFolder, offered)
                if (dialog.open())
                    return
            }
        }
        typedPath.fieldText =
            mode === "save" ? DialogSupport.localPath(DialogSupport.offeredFile(currentFile)) : ""
        typedPath.open()
    }

    visible: false

    // Loaded by its address, not named as a type: where the dialogs module itself is missing,
    // only this loader fails, not every screen that holds a picker.
    Loader {
        id: system
    }
    Connections {
        target: system.item
        function onPicked(file) { picker.picked(file) }
        function onCancelled() { picker.cancelled() }
    }

    AppDialog {
        id: typedPath
        objectName: "typedPathDialog"
        kind: "form"
        title: picker.title
        message: Texts.tr("file_dialog_unavailable", Texts.language)
        fieldLabel: Texts.tr(picker.mode === "folder" ? "file_dialog_folder_path"
                                                      : "file_dialog_file_path", Texts.language)
        maximumLength: 4096
        onFinished: value => {
            if (typeof value === "string" && value.length > 0)
                picker.picked(DialogSupport.fileUrl(value))
            else
                picker.cancelled()
        }
    }
}
