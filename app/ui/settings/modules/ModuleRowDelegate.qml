import QtQuick
import Vellumora.Ui

// One row of the modules group, drawn as its kind asks: a heading, a module switch, the loan
// card, the MCP card, an entry to another page or the hierarchical-shelves switch. A hidden row
// takes no room. (Not a bound component file: Qt 6.4's Loader refuses bound components.)
Item {
    id: row

    required property SettingsController controller
    property AppRouter router: null
    required property string kind
    required property string rowId
    required property string titleKey
    required property string descKey
    required property string icon
    required property string helpTopic
    required property int indent
    required property bool value
    required property bool shown

    objectName: "moduleRow_" + rowId
    visible: shown
    implicitHeight: body.implicitHeight
    implicitWidth: body.implicitWidth

    Loader {
        id: body
        width: row.width
        sourceComponent: row.kind === "heading" || row.kind === "title" ? headingRow
                       : row.kind === "switch" ? switchRow
                       : row.kind === "loans" ? loansRow
                       : row.kind === "mcp" ? mcpRow
                       : row.kind === "taxonomy" ? taxonomyRow
                       : entryRow
    }

    Component {
        id: headingRow
        SubgroupHeading {
            text: Texts.tr(row.titleKey, Texts.language)
            strong: row.kind === "title"
        }
    }
    Component {
        id: switchRow
        ModuleSwitchRow {
            objectName: "moduleSwitch_" + row.rowId
            iconName: row.icon
            title: Texts.tr(row.titleKey, Texts.language)
            subtitle: Texts.tr(row.descKey, Texts.language)
            value: row.value
            indent: row.indent
            helpTopicId: row.helpTopic
            router: row.router
            onToggledTo: on => row.controller.toggleModule(row.rowId, on)
        }
    }
    Component {
        id: loansRow
        LoanSettingsCard { editor: row.controller.loans }
    }
    Component {
        id: mcpRow
        McpCard { controller: row.controller }
    }
    Component {
        id: taxonomyRow
        ModuleSwitchRow {
            objectName: "moduleSwitch_enable_taxonomy"
            iconName: row.icon
            title: Texts.tr(row.titleKey, Texts.language)
            subtitle: Texts.tr(row.descKey, Texts.language)
            value: row.value
            onToggledTo: on => row.controller.setHierarchicalTags(on)
        }
    }
    Component {
        id: entryRow
        SettingsEntryRow {
            objectName: "moduleEntry_" + row.rowId
            iconName: row.icon
            title: Texts.tr(row.titleKey, Texts.language)
            subtitle: row.descKey.length > 0 ? Texts.tr(row.descKey, Texts.language) : ""
            indent: row.indent
            helpTopicId: row.helpTopic
            router: row.router
            onClicked: row.kind === "linkedDevices" ? row.controller.openLinkedDevices()
                     : row.kind === "linkDevice" ? row.controller.openLinkDevice()
                     : row.controller.openOperationLog()
        }
    }
}
