import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Moving a library in: import a book list, then organise the books on shelves. The import runs
// with its own spinner and message; the user stays here.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property MigrationWizardController controller:
        page ? page.controller as MigrationWizardController : null

    objectName: "migrationWizardScreen"
    background: PageGradient {}

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        visible: screen.controller !== null
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (parent.width - width) / 2
            y: 24
            width: Math.min(screen.width - 32, 720)
            spacing: 12

            SectionHeader {
                Layout.fillWidth: true
                title: Texts.tr("migration_section_import_title", Texts.language)
                subtitle: Texts.tr("migration_section_import_subtitle", Texts.language)
            }
            ActionOptionCard {
                objectName: "migrationCsvCard"
                Layout.fillWidth: true
                tinted: false
                tint: "#FFA726"
                iconName: "menu_book"
                title: Texts.tr("migration_card_csv_title", Texts.language)
                description: Texts.tr("migration_card_csv_subtitle", Texts.language)
                onClicked: screen.controller.importBookList()
            }
            SectionHeader {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: Texts.tr("migration_section_organisation_title", Texts.language)
                subtitle: Texts.tr("migration_section_organisation_subtitle", Texts.language)
            }
            ActionOptionCard {
                objectName: "migrationShelvesCard"
                Layout.fillWidth: true
                tinted: false
                tint: "#42A5F5"
                iconName: "folder_special"
                title: Texts.tr("migration_card_shelves_title", Texts.language)
                description: Texts.tr("migration_card_shelves_subtitle", Texts.language)
                onClicked: screen.controller.openShelfManagement()
            }
        }
    }
}
