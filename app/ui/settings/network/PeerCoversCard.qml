import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Other libraries' covers on this machine: whether they show, the cache's cap, what it uses now
// (read again on demand) and emptying it.
SettingsCard {
    id: card

    required property NetworkSettingsController controller

    objectName: "peerCoversCard"

    ModuleSwitchRow {
        objectName: "peerCoverDisplay"
        Layout.fillWidth: true
        iconName: "image"
        title: Texts.tr("peer_cover_display_enabled", Texts.language)
        subtitle: Texts.tr("peer_cover_display_enabled_desc", Texts.language)
        value: card.controller.peerCoverDisplay
        onToggledTo: on => card.controller.setPeerCoverDisplay(on)
    }
    CardDivider {}
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 8
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 12
        MaterialIcon { name: "sd_storage"; size: 22; color: Theme.onSurfaceVariant }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("peer_cover_cache_cap", Texts.language)
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("peer_cover_cache_cap_desc", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        SettingsDropDown {
            objectName: "peerCoverCap"
            Layout.preferredWidth: 132
            Layout.minimumWidth: 132
            options: card.controller.coverCapOptions
            current: options.findIndex(o => o.value === card.controller.coverCapMb)
            onChosen: index => card.controller.chooseCoverCap(options[index].value)
        }
    }
    CardDivider {}
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 4
        spacing: 12
        MaterialIcon { name: "pie_chart_outline"; size: 22; color: Theme.onSurfaceVariant }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("peer_cover_cache_usage_title", Texts.language)
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                objectName: "peerCoverUsage"
                Layout.fillWidth: true
                text: card.controller.coverUsageText
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        ToolButton {
            objectName: "peerCoverRefresh"
            onClicked: card.controller.refreshCoverUsage()
            Accessible.name: Texts.tr("peer_cover_cache_refresh", Texts.language)
            contentItem: MaterialIcon { name: "refresh"; size: 22; color: Theme.primary }
            PlainToolTip {
                visible: parent.hovered
                text: Texts.tr("peer_cover_cache_refresh", Texts.language)
            }
        }
    }
    CardDivider {}
    AbstractButton {
        id: clear
        objectName: "peerCoverClear"
        Layout.fillWidth: true
        implicitHeight: 48
        leftPadding: 12
        hoverEnabled: true
        onClicked: card.controller.clearCoverCache()
        Accessible.role: Accessible.Button
        Accessible.name: Texts.tr("peer_cover_cache_clear", Texts.language)
        background: Rectangle {
            radius: 12
            color: Theme.fade(Theme.error, clear.hovered ? 0.08 : 0.0)
        }
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon { name: "delete_sweep"; size: 22; color: Theme.error }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("peer_cover_cache_clear", Texts.language)
                font: Theme.text.titleSmall.font
                color: Theme.error
            }
        }
    }
}
