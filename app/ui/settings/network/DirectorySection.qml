import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// This library in the hub directory: the directory switch, the public listing, who may follow
// and borrow, and the contact text and website other libraries see.
ColumnLayout {
    id: section

    required property DirectorySettingsController controller

    objectName: "directorySection"
    spacing: 8

    SubgroupHeading { Layout.fillWidth: true; strong: true; text: Texts.tr("directory_settings_title", Texts.language) }
    SettingsCard {
        Layout.fillWidth: true
        ModuleSwitchRow {
            objectName: "hubEnabled"
            Layout.fillWidth: true
            iconName: "explore"
            title: Texts.tr("hub_coming_soon_toggle", Texts.language)
            subtitle: Texts.tr("hub_coming_soon_desc", Texts.language)
            value: section.controller.hubEnabled
            onToggledTo: on => section.controller.setHubEnabled(on)
        }
        CardDivider { visible: section.controller.hubEnabled }
        ModuleSwitchRow {
            objectName: "directoryListed"
            Layout.fillWidth: true
            visible: section.controller.hubEnabled
            enabled: !section.controller.registering
            iconName: "public"
            title: Texts.tr("directory_listed_title", Texts.language)
            subtitle: Texts.tr("directory_listed_desc", Texts.language)
            value: section.controller.listed
            onToggledTo: on => section.controller.setListed(on)
        }
        CardDivider { visible: section.controller.hubEnabled && section.controller.listed }
        ExpandableRow {
            objectName: "directoryAdvanced"
            Layout.fillWidth: true
            visible: section.controller.hubEnabled && section.controller.listed
            iconName: "tune"
            title: Texts.tr("directory_advanced_settings", Texts.language)
            ModuleSwitchRow {
                objectName: "directoryRequiresApproval"
                Layout.fillWidth: true
                enabled: !section.controller.registering
                iconName: "how_to_reg"
                title: Texts.tr("directory_requires_approval_title", Texts.language)
                subtitle: Texts.tr("directory_requires_approval_desc", Texts.language)
                value: section.controller.requiresApproval
                onToggledTo: on => section.controller.setRequiresApproval(on)
            }
            ModuleSwitchRow {
                objectName: "directoryAllowBorrowing"
                Layout.fillWidth: true
                enabled: !section.controller.registering
                iconName: "swap_horiz"
                title: Texts.tr("hub_allow_borrowing", Texts.language)
                subtitle: Texts.tr("hub_allow_borrowing_desc", Texts.language)
                value: section.controller.allowBorrowing
                onToggledTo: on => section.controller.setAllowBorrowing(on)
            }
        }
        CardDivider { visible: section.controller.hubEnabled && section.controller.listed }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            visible: section.controller.hubEnabled && section.controller.listed
            spacing: 12
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("hub_contact_label", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurface
            }
            FormTextField {
                objectName: "directoryContact"
                Layout.fillWidth: true
                Layout.topMargin: -6
                placeholderText: Texts.tr("hub_contact_hint", Texts.language)
                multiline: true
                lines: 2
                text: section.controller.contactText
                onEdited: value => section.controller.editContact(value)
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: -6
                text: Texts.tr("hub_contact_encrypted_notice", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("hub_website_label", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurface
            }
            FormTextField {
                objectName: "directoryWebsite"
                Layout.fillWidth: true
                Layout.topMargin: -6
                placeholderText: "https://..."
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                error: section.controller.websiteRejected
                       ? Texts.tr("hub_website_invalid", Texts.language) : ""
                text: section.controller.websiteText
                onEdited: value => section.controller.editWebsite(value)
            }
        }
    }
}
