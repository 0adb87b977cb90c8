/*
 * Holds two fixed tables, the tasks and the pages that the quick actions can offer, with lookups
 * by id and a keyword search over the tasks. Both tables are built on first use and stay
 * unchanged, so the pointers and references handed out remain valid while the program runs. A page
 * entry may carry a test on the settings; the registry only stores it, and whoever lists the pages
 * has to call it. Page ids get a prefix of their own, which lets one result list mix them with
 * task ids.
 */
#include "ui/shell/quick_actions/quick_action_registry.h"

#include "providers/theme_provider.h"

namespace vellumora {

namespace {

// The label key is built from the id: "scan_barcode" is labelled by "quick_scan_barcode", so a new
// task needs a translation under that key. Keywords have to be given in lower case, because
// search() lowers only the query.
QuickActionDef def(const char* id, QStringList keywords, const char* icon, QRgb color)
{
    const QString name = QString::fromLatin1(id);
    return {name, QStringLiteral("quick_") + name, std::move(keywords), QString::fromLatin1(icon),
            QColor::fromRgb(color)};
}

// The id gets the prefix "go_", so "library" is stored as "go_library". Unlike a task's, the label
// key is passed in whole. A null test means that the page is offered whatever the settings are.
QuickScreenDef screen(const char* id, const char* labelKey, QStringList keywords, const char* icon,
                      const char* route, bool (*available)(const ThemeProvider&) = nullptr)
{
    return {{QStringLiteral("go_") + QString::fromLatin1(id), QString::fromLatin1(labelKey),
             std::move(keywords), QString::fromLatin1(icon), QColor::fromRgb(0xFF607D8B)},
            QString::fromLatin1(route),
            available};
}

bool collectionsOn(const ThemeProvider& s)
{
    return s.collectionsEnabled();
}
// Either direction of lending is enough to offer the loans page.
bool loansOn(const ThemeProvider& s)
{
    return s.canBorrowBooks() || s.canLendBooks();
}
bool gamesOn(const ThemeProvider& s)
{
    return s.gamesEnabled();
}
// A game's own switch counts only while games as a whole are on. The same holds for the two tests
// below.
bool memoryGameOn(const ThemeProvider& s)
{
    return s.gamesEnabled() && s.memoryGameEnabled();
}
bool slidingPuzzleOn(const ThemeProvider& s)
{
    return s.gamesEnabled() && s.slidingPuzzleEnabled();
}
bool hangmanOn(const ThemeProvider& s)
{
    return s.gamesEnabled() && s.hangmanEnabled();
}
bool operationLogOn(const ThemeProvider& s)
{
    return s.operationLogViewerEnabled();
}

} // namespace

// The keywords are left out, since the matching is done in C++ and not by the view.
QVariantMap QuickActionDef::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("labelKey"), labelKey},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("color"), color}};
}

const std::vector<QuickActionDef>& QuickActionRegistry::all()
{
    // A local static is initialised once, on the first call. The order of the entries is the order
    // of search results, so moving one changes which tasks come first when a list is cut short.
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
        // The other libraries' searches: a library by its name, a book in the connected ones.
        def("find_library", {"find", "trouver", "libraries", "bibliotheques", "peers"},
            "person_search", 0xFF3F51B5),
        def("find_network_book", {"find", "trouver", "network", "reseau", "books", "livres"},
            "manage_search", 0xFF00897B),
    };
    return defs;
}

// The ids here are written without their prefix. Entries without a last argument have no settings
// test; a page that can be switched off needs one, or the search would still offer it.
const std::vector<QuickScreenDef>& QuickActionRegistry::screens()
{
    // clang-format off
    static const std::vector<QuickScreenDef> defs{
        screen("library", "library", {"library", "books", "catalog", "bibliotheque", "livres"},
               "book", "/books"),
        screen("shelves", "shelves", {"shelves", "shelf", "etageres", "etagere", "rayons"},
               "folder_special", "/shelves"),
        screen("collections", "collections", {"collection", "series", "listes"},
               "collections_bookmark", "/collections", collectionsOn),
        screen("network", "nav_network", {"network", "friends", "peers", "reseau", "amis"},
               "people", "/network"),
        screen("loans", "nav_loans", {"loans", "loan", "lend", "borrow", "prets", "emprunts"},
               "swap_horiz", "/requests", loansOn),
        screen("profile", "profile", {"profile", "profil", "avatar"}, "person", "/profile"),
        screen("dashboard", "dashboard", {"dashboard", "home", "accueil", "tableau de bord"},
               "dashboard", "/dashboard"),
        screen("statistics", "nav_statistics", {"statistics", "stats", "statistiques", "charts"},
               "insights", "/statistics"),
        screen("games", "games_section", {"games", "play", "jeux", "jouer"},
               "videogame_asset", "/games", gamesOn),
        screen("memory_game", "memory_game_title", {"memory", "memoire", "cards", "cartes"},
               "style", "/memory-game", memoryGameOn),
        screen("sliding_puzzle", "sliding_puzzle_title", {"puzzle", "sliding", "taquin"},
               "grid_view", "/sliding-puzzle", slidingPuzzleOn),
        screen("hangman", "hangman_title", {"hangman", "words", "pendu", "mots"},
               "text_fields", "/hangman", hangmanOn),
        screen("notifications", "notifications_title", {"notifications", "alerts", "alertes"},
               "notifications", "/notifications"),
        screen("settings", "nav_settings", {"settings", "preferences", "options", "reglages",
               "parametres"}, "settings", "/settings"),
        screen("linked_devices", "settings_linked_devices", {"devices", "sync", "appareils",
               "synchronisation"}, "devices", "/device-pairing"),
        screen("operation_log", "admin_operation_log_title", {"log", "journal", "operations"},
               "receipt_long", "/operation-log", operationLogOn),
        screen("help", "nav_help", {"help", "faq", "guide", "aide"}, "help_outline", "/help"),
        screen("feedback", "feedback_title", {"feedback", "bug", "suggestion", "avis"},
               "feedback", "/feedback"),
    };
    // clang-format on
    return defs;
}

// Expects the stored, prefixed id: "go_library" is found, plain "library" gives null.
const QuickScreenDef* QuickActionRegistry::screenById(const QString& id)
{
    for (const QuickScreenDef& d : screens())
        if (d.action.id == id)
            return &d;
    return nullptr;
}

const QuickActionDef* QuickActionRegistry::byId(const QString& id)
{
    for (const QuickActionDef& d : all())
        if (d.id == id)
            return &d;
    return nullptr;
}

// Returns copies. An id given twice appears twice, since nothing removes duplicates.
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
        // An id matches only when it contains the query, while a keyword also matches when the
        // query contains it. So "scanner" finds scan_barcode through its own keyword and
        // batch_scan because "scan" lies inside the query.
        bool match = d.id.contains(q);
        for (const QString& keyword : d.keywords)
            match = match || keyword.contains(q) || q.contains(keyword);
        // Added after the keyword loop, so a task with several matching keywords is still listed
        // once.
        if (match)
            found.push_back(d);
    }
    return found;
}

} // namespace vellumora
