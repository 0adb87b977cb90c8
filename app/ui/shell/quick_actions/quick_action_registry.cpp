#include "ui/shell/quick_actions/quick_action_registry.h"

namespace vellumora {

namespace {

QuickActionDef def(const char* id, QStringList keywords, const char* icon, QRgb color)
{
    const QString name = QString::fromLatin1(id);
    return {name, QStringLiteral("quick_") + name, std::move(keywords), QString::fromLatin1(icon),
            QColor::fromRgb(color)};
}

} // namespace

QVariantMap QuickActionDef::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("labelKey"), labelKey},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("color"), color}};
}

const std::vector<QuickActionDef>& QuickActionRegistry::all()
{
    static const std::vector<QuickActionDef> defs{
        def("scan_barcode", {"scan", "scanner", "barcode", "isbn", "code-barres"},
            "qr_code_scanner", 0xFFFF9800),
        def("search_online", {"search", "chercher", "rechercher", "online", "en ligne"},
            "travel_explore", 0xFF2196F3),
        def("add_manual", {"add", "ajouter", "saisir", "manual", "manuel"}, "edit_note",
            0xFF4CAF50),
        def("inventory", {"inventory", "inventaire", "inventorier", "batch", "shelf"},
            "inventory_2", 0xFF009688),
        def("batch_scan", {"batch", "scan", "lot", "multiple"}, "document_scanner", 0xFFFF5722),
        def("create_shelf", {"create", "creer", "shelf", "etagere", "new"}, "create_new_folder",
            0xFF9C27B0),
        def("manage_shelves", {"manage", "gerer", "shelves", "etageres", "organiser"}, "edit_note",
            0xFF607D8B),
        def("import_csv", {"import", "csv", "fichier", "file"}, "upload_file", 0xFF3F51B5),
        def("import_gleeph", {"import", "gleeph", "migration"}, "downloading", 0xFF00BCD4),
        def("import_goodreads", {"import", "goodreads", "migration"}, "downloading", 0xFFFFC107),
        def("share_library", {"share", "partager", "library", "bibliotheque"}, "share", 0xFF009688),
        def("my_contacts", {"contacts", "friends", "amis", "network", "reseau"}, "people_outline",
            0xFF9C27B0),
    };
    return defs;
}

const QuickActionDef* QuickActionRegistry::byId(const QString& id)
{
    for (const QuickActionDef& d : all())
        if (d.id == id)
            return &d;
    return nullptr;
}

std::vector<QuickActionDef> QuickActionRegistry::byIds(const QStringList& ids)
{
    std::vector<QuickActionDef> found;
    for (const QString& id : ids)
        if (const QuickActionDef* d = byId(id))
            found.push_back(*d);
    return found;
}

std::vector<QuickActionDef> QuickActionRegistry::search(const QString& query)
{
    if (query.isEmpty())
        return all();
    const QString q = query.toLower();
    std::vector<QuickActionDef> found;
    for (const QuickActionDef& d : all()) {
        bool match = d.id.contains(q);
        for (const QString& keyword : d.keywords)
            match = match || keyword.contains(q) || q.contains(keyword);
        if (match)
            found.push_back(d);
    }
    return found;
}

} // namespace vellumora
