import QtQuick
import QtQuick.Dialogs
import Vellumora.Ui

// The system's file or folder dialog, made only once FilePickerDialog found that it can be: the
// one document that imports Qt Quick's dialogs module. `mode`: "open", "save" or "folder".
Item {
    id: holder

    property string mode: "open"
    property string title
    property var nameFilters: []
    property url currentFile
    property url currentFolder
    readonly property bool showing: loader.item !== null && loader.item.visible

    signal picked(url file)
    signal cancelled()

    // False when the dialog did not show: no answer would ever come from it.
    function open() {
        const dialog = loader.item
        if (!dialog)
            return false
        dialog.title = holder.title
        if (holder.mode !== "folder") {
            dialog.nameFilters = holder.nameFilters
            dialog.fileMode = holder.mode === "save" ? FileDialog.SaveFile : FileDialog.OpenFile
            // Qt's own dialog says "Open" in both modes unless told otherwise.
            dialog.acceptLabel = holder.mode === "save" ? Texts.tr("save", Texts.language) : ""
            if (holder.mode === "save" && holder.currentFile.toString().length > 0)
                dialog.selectedFile = holder.currentFile
        }
        if (holder.currentFolder.toString().length > 0)
            dialog.currentFolder = holder.currentFolder
        dialog.open()
        if (dialog.visible && holder.mode !== "folder")
            DialogSupport.fitFileRows(holder)
        return dialog.visible
    }

    Loader {
        id: loader
        sourceComponent: holder.mode === "folder" ? folderDialog : fileDialog
    }
    Component {
        id: fileDialog
        FileDialog {
            parentWindow: holder.Window.window
            onAccepted: holder.picked(selectedFile)
            onRejected: holder.cancelled()
        }
    }
    Component {
        id: folderDialog
        FolderDialog {
            parentWindow: holder.Window.window
            onAccepted: holder.picked(selectedFolder)
            onRejected: holder.cancelled()
        }
    }
}
