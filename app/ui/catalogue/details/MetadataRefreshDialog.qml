pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The book beside what the catalogues found, field by field, with a box for each value that may
// replace the stored one; answers the ticked fields, or none.
Dialog {
    id: dialog

    property MetadataRefreshModel model: null
    property var outcome: undefined

    signal finished(var value)

    objectName: "metadataRefreshDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 520)
    modal: true
    title: Texts.tr("refresh_metadata_title", Texts.language)
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 8
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
    }

    contentItem: ListView {
        implicitHeight: Math.min(contentHeight, dialog.parent ? dialog.parent.height * 0.6 : 400)
        clip: true
        model: dialog.model ? dialog.model.rows : []
        spacing: 4
        delegate: RowLayout {
            id: row
            required property var modelData
            width: ListView.view.width
            spacing: 8

            CheckBox {
                objectName: "refreshCheck_" + row.modelData.key
                Layout.alignment: Qt.AlignTop
                visible: row.modelData.kind !== "identical"
                checked: row.modelData.selected
                onToggled: dialog.model.setSelected(row.modelData.key, checked)
            }
            Item { visible: row.modelData.kind === "identical"; implicitWidth: 40 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.modelData.kind === "identical"
                          ? row.modelData.label + " : "
                          : row.modelData.label
                    font: Theme.text.titleSmall.font
                    color: row.modelData.kind === "identical" ? Theme.onSurfaceVariant : Theme.onSurface
                    PlainLabel {
                        anchors.left: parent.left
                        anchors.leftMargin: parent.contentWidth + 4
                        visible: row.modelData.kind === "identical"
                        text: Texts.tr("refresh_identical", Texts.language)
                        font.italic: true
                        font.pixelSize: Theme.text.bodySmall.font.pixelSize
                        color: Theme.onSurfaceVariant
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: row.modelData.kind === "compare"
                    text: Texts.labelled(Texts.tr("refresh_current", Texts.language), row.modelData.currentShort,
                                         Texts.language)
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: row.modelData.kind === "compare"
                    text: Texts.labelled(Texts.tr("refresh_found", Texts.language), row.modelData.foundShort,
                                         Texts.language)
                    font: Theme.text.bodySmall.font
                    color: Theme.primary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                RowLayout {
                    visible: row.modelData.kind === "cover"
                    spacing: 12
                    Repeater {
                        model: [{"caption": "refresh_current", "url": row.modelData.current},
                                {"caption": "refresh_found", "url": row.modelData.found}]
                        delegate: ColumnLayout {
                            id: coverCell
                            required property var modelData
                            required property int index
                            spacing: 2
                            PlainLabel {
                                text: Texts.tr(coverCell.modelData.caption, Texts.language)
                                font: Theme.text.bodySmall.font
                                color: Theme.onSurfaceVariant
                            }
                            Rectangle {
                                width: 50
                                height: 70
                                radius: 4
                                clip: true
                                color: Theme.surfaceVariant
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    visible: coverCell.modelData.url.length === 0
                                    name: "hide_image"
                                    size: 20
                                    color: Theme.onSurfaceVariant
                                }
                                CachedBookCover {
                                    anchors.fill: parent
                                    visible: coverCell.modelData.url.length > 0
                                    coverUrl: coverCell.modelData.url
                                    borderRadius: 4
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        padding: 16
        ThemedButton {
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            id: applyButton
            objectName: "refreshApply"
            enabled: dialog.model !== null && dialog.model.selectedCount > 0
            text: dialog.model ? dialog.model.applyText : ""
            onClicked: {
                dialog.outcome = dialog.model.result()
                dialog.close()
            }
        }
    }
}
