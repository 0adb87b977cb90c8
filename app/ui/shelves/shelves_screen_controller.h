#pragma once

#include "models/books/tag.h"
#include "ui/shelves/shelf_cards_model.h"
#include "ui/shelves/shelf_screen_deps.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ViewPrompts;

// The library's shelves tab: the shelves one level at a time as cards (the root shelves first,
// then the children of the shelf opened, with a breadcrumb back up), each card counting its own
// books and those of its direct sub-shelves. A shelf without sub-shelves opens the book list of
// that shelf. Creates, renames, moves and deletes single shelves, and starts a batch scan onto a
// shelf. Every reload goes back to the root level.
class ShelvesScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library page")
    // "loading", "error", "empty", "ready", or "leaving" (a level left without shelves: the
    // book list of its shelf follows).
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(vellumora::ShelfCardsModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool atRoot READ atRoot NOTIFY changed)
    // The names of the shelves above the one opened, outermost first, and the opened one's name.
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY changed)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY changed)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(QString countAccessibleName READ countAccessibleName NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    ShelvesScreenController(ShelfScreenDeps deps, QObject* parent = nullptr);
    ~ShelvesScreenController() override;

    QString state() const;
    const QString& errorText() const { return errorText_; }
    ShelfCardsModel* cards() { return &cards_; }
    bool atRoot() const { return !current_; }
    QStringList breadcrumb() const;
    QString currentName() const;
    int visibleCount() const { return int(visible_.size()); }
    QString countLabel() const;
    QString countAccessibleName() const;
    ViewPrompts* prompts() { return prompts_; }
    const QList<Tag>& allTags() const { return allTags_; }
    // The shelves of the level shown, in list order.
    const QList<Tag>& visibleTags() const { return visible_; }

    // The colour of the card at a grid position: eight colours in turn, cyans in the dark style.
    static QColor cardColor(int position, bool dark);
    // The colour of the card's text: white or a dark ink, whichever contrasts more with the card
    // where its name sits, halfway down the gradient from the colour to its 70 % over the page.
    static QColor cardInk(int position, bool dark);
    // The book list of a shelf: "/shelves?tag=" and the name encoded as a URI component.
    static QString bookListLocation(const QString& name);

    // Reloads the shelves and goes back to the root level (pull-down, retry, the library's
    // refresh signal).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void goToRoot();
    // The k-th shelf of the breadcrumb becomes the opened one.
    Q_INVOKABLE void goToCrumb(int k);
    // A tap on a card: its children, or its book list when it has none.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void viewBooks(int row);
    Q_INVOKABLE void scanInto(int row);
    Q_INVOKABLE void create();
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    // The translated error a name gets in the dialogs, "" when it is fine.
    Q_INVOKABLE QString nameError(const QString& name) const;

    QCoro::Task<void> load();
    QCoro::Task<void> createShelf();
    QCoro::Task<void> editShelf(Tag shelf);
    QCoro::Task<void> deleteShelf(Tag shelf);
    QCoro::Task<void> scanIntoShelf(Tag shelf);

signals:
    void changed();

private:
    QString text(const char* key) const;
    std::optional<Tag> visibleAt(int row) const;
    bool hasChildren(const Tag& tag) const;
    void rebuild();
    enum class Change { Created, Updated, Deleted };
    // The green message of a change ("%s" becomes the shelf's name), then a reload.
    void succeed(Change change, const QString& name);
    // Writes what a shelf form answered through `write` (nothing for a blank name) and says how
    // it went; `preset` is the parent the form offered first.
    QCoro::Task<void> saveForm(
        QVariant answer, QList<Tag> choices, bool choose, std::optional<Tag> preset, Change change,
        std::function<QCoro::Task<Tag>(QString name, std::optional<std::int64_t> parentId)> write);
    // Built outside the coroutines: GCC 12 mis-compiles some literals inside them.
    static QString formKind();
    static QString deleteKind();
    QVariantMap formArgs(bool editing, const QString& name, bool choose, const QList<Tag>& choices,
                         int selected) const;
    QVariantMap deleteArgs(const Tag& shelf) const;
    static QVariantMap scanExtra(const Tag& shelf);
    void fail(const QString& message);
    // The parent choices of a dialog: "none" first (the view adds it), then these shelves.
    static QVariantList parentOptions(const QList<Tag>& shelves);

    ShelfScreenDeps d_;
    ShelfCardsModel cards_;
    ViewPrompts* prompts_;
    bool loading_ = false;
    bool loadFailed_ = false;
    bool lastLoadEmpty_ = false;
    int loadSerial_ = 0;
    QString errorText_;
    QList<Tag> allTags_;
    std::optional<Tag> current_;
    QList<Tag> breadcrumb_;
    QList<Tag> visible_;
    bool leaving_ = false;
};

} // namespace vellumora
