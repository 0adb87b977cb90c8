pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Importing a shared reading list: choose a file or paste the list, look at its preview (or at
// why it cannot be imported), pick the status of its books, import.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ImportSharedListController controller:
        page ? page.controller as ImportSharedListController : null
    readonly property string view: controller ? controller.view : "start"

    objectName: "importSharedListScreen"
    background: PageGradient {}

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
            spacing: 4
            ToolButton {
                objectName: "importSharedListBack"
                visible: screen.router !== null && screen.router.canPop
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.router.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: Texts.tr("import_shared_list", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font: Theme.text.titleLarge.font
            }
        }
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind === "chooseListFile") {
                fileDialog.serial = serial
                fileDialog.open()
            } else {
                screen.controller.prompts.dismiss(serial)
            }
        }
    }
    FilePickerDialog {
        id: fileDialog
        property int serial: 0
        nameFilters: ["Reading lists (*.yml *.yaml *.vellumora)"]
        onPicked: file => screen.controller.prompts.answer(serial, file)
        onCancelled: screen.controller.prompts.dismiss(serial)
    }

    ColumnLayout {
        objectName: "importingCollection"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: screen.view === "importing"
        spacing: 16
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("importing_collection", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
    }

    Flickable {
        id: body
        anchors.fill: parent
        visible: screen.view !== "importing"
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (body.width - width) / 2
            y: 24
            width: Math.min(body.width - 32, 560)
            spacing: 16

            ImportListSources {
                Layout.fillWidth: true
                visible: screen.view === "start"
                onPickFile: screen.controller.pickFile()
                onPaste: screen.controller.pasteFromClipboard()
            }

            Rectangle {
                objectName: "importValidationError"
                Layout.fillWidth: true
                visible: screen.view === "invalid"
                implicitHeight: errorRow.implicitHeight + 32
                radius: 16
                color: Theme.fade(Theme.error, Theme.dark ? 0.18 : 0.08)
                border.width: 1
                border.color: Theme.fade(Theme.error, 0.35)
                RowLayout {
                    id: errorRow
                    anchors { fill: parent; margins: 16 }
                    spacing: 12
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "error_outline"
                        size: 24
                        color: Theme.error
                    }
                    PlainLabel {
                        objectName: "importValidationMessage"
                        Layout.fillWidth: true
                        text: screen.controller ? screen.controller.validationError : ""
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodyMedium.font
                        color: Theme.error
                    }
                }
            }

            ImportListPreview {
                Layout.fillWidth: true
                visible: screen.view === "preview"
                controller: screen.controller
            }
        }
    }
}
