/*
 * Drives a card grid that shows shelves one level at a time. load() fetches the whole list into
 * allTags_; rebuild() derives the visible level, its cards and the leaving state from that list
 * and current_, then emits changed. Moving between levels changes current_ and breadcrumb_ and
 * rebuilds without a new fetch. Creating, editing and deleting run as detached coroutines that ask
 * through prompts_, write through d_.tags and report in the snack bar; after a success refresh()
 * reloads from the root. These coroutines hold a QPointer to the controller and test it after a
 * wait, before touching members.
 */
#include "ui/shelves/shelves_screen_controller.h"

#include "data/repositories/tag_repository.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/theme/app_design.h"
#include "ui/theme/theme_values.h"
#include "utils/async/detached.h"
#include "utils/locale/number_format.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace vellumora {

namespace {

QString errorTextOf(const std::exception& e)
{
    return QString::fromStdString(e.what());
}

// Where `shelf` stands in the form's parent list: 0 for none, 1 for the first choice.
int positionOf(const std::optional<Tag>& shelf, const QList<Tag>& choices)
{
    // Without a shelf the loop condition fails at once and 0 comes back. With choices of ids 4, 7
    // and 9, shelf 7 sits at index 1 and gives 2; a shelf that is not among the choices also gives
    // 0.
    for (qsizetype i = 0; shelf && i < choices.size(); ++i)
        if (choices[i].id() == shelf->id())
            return int(i) + 1;
    return 0;
}

// The parent the form's answer names; `unchanged` when the form offered no choice.
std::optional<std::int64_t> chosenParent(const QVariant& answer, const QList<Tag>& choices,
                                         bool offered, const std::optional<Tag>& unchanged)
{
    if (!offered)
        return unchanged ? std::optional(unchanged->id()) : std::nullopt;
    const int index = shelf_form::parentIndexOf(answer);
    // The form counts from 1, so an answer of 2 means choices[1]; 0 and a position past the end of
    // the list both mean no parent.
    return index > 0 && index <= choices.size() ? std::optional(choices[index - 1].id())
                                                : std::nullopt;
}

} // namespace

ShelvesScreenController::ShelvesScreenController(ShelfScreenDeps deps, QObject* parent)
    : QObject(parent), d_(std::move(deps)), prompts_(new ViewPrompts(this))
{
    // The palette follows the theme style.
    connect(&d_.settings, &ThemeProvider::changed, this, &ShelvesScreenController::rebuild);
    refresh();
}

ShelvesScreenController::~ShelvesScreenController() = default;

QString ShelvesScreenController::text(const char* key) const
{
    return d_.text(key);
}

QString ShelvesScreenController::state() const
{
    // The order matters: a retry leaves loadFailed_ set while it runs, so loading_ has to be
    // tested first for the state to read as loading.
    if (loading_)
        return QString::fromLatin1("loading");
    if (loadFailed_)
        return QString::fromLatin1("error");
    if (lastLoadEmpty_)
        return QString::fromLatin1("empty");
    return leaving_ ? QString::fromLatin1("leaving") : QString::fromLatin1("ready");
}

QStringList ShelvesScreenController::breadcrumb() const
{
    QStringList names;
    for (const Tag& t : breadcrumb_)
        names << t.name();
    return names;
}

QString ShelvesScreenController::currentName() const
{
    return current_ ? current_->name() : QString();
}

QString ShelvesScreenController::countLabel() const
{
    const int n = visibleCount();
    QString label = text(n == 1 ? "displayed_shelves_count" : "displayed_shelves_count_plural");
    return label.replace(QString::fromLatin1("%d"), NumberFormat::count(n, d_.settings.locale()));
}

QString ShelvesScreenController::countAccessibleName() const
{
    const int n = visibleCount();
    return NumberFormat::count(n, d_.settings.locale()) +
           (n == 1 ? QString::fromLatin1(" etagere") : QString::fromLatin1(" etageres"));
}

QColor ShelvesScreenController::cardColor(int position, bool dark)
{
    static const QRgb darkPalette[] = {0xFF06B6D4, 0xFF0891B2, 0xFF22D3EE, 0xFF0E7490,
                                       0xFF155E75, 0xFF67E8F9, 0xFF0284C7, 0xFF0369A1};
    static const QRgb palette[] = {0xFF667EEA, 0xFF764BA2, 0xFFF093FB, 0xFF4FACFE,
                                   0xFF43E97B, 0xFFFA709A, 0xFFFEE140, 0xFFF5576C};
    // The remainder of a negative number is negative in C++, so 8 is added before the second one:
    // -1 stays -1, then becomes 7, while 8 wraps to 0.
    const int i = ((position % 8) + 8) % 8;
    return QColor::fromRgba(dark ? darkPalette[i] : palette[i]);
}

QColor ShelvesScreenController::cardInk(int position, bool dark)
{
    const Gradient page = AppDesign::pageGradientForTheme(dark ? QString::fromLatin1("dark")
                                                               : QString::fromLatin1("default"));
    const Argb under = blendOver(page.from, 0.5, page.to);
    // 0.85 is the opacity halfway between the full colour and its 70 %: (1 + 0.7) / 2.
    const Argb behindName = blendOver(cardColor(position, dark).rgba(), 0.85, under);
    return QColor::fromRgba(readableInk(behindName));
}

// A shelf named "A&B" gives "/shelves?tag=A%26B"; the characters ! * ' ( ) stay as they are.
QString ShelvesScreenController::bookListLocation(const QString& name)
{
    // Encoded as a URI component: "&", "#", "+" and "%" reach the list as part of the name.
    return QString::fromLatin1("/shelves?tag=") +
           QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral("!*'()")));
}

bool ShelvesScreenController::hasChildren(const Tag& tag) const
{
    for (const Tag& t : allTags_)
        if (t.parentId() == tag.id())
            return true;
    return false;
}

void ShelvesScreenController::rebuild()
{
    // One pass indexes the children of every shelf: totals and sub-shelf marks for the level.
    QHash<std::int64_t, std::int64_t> childBooks;
    QSet<std::int64_t> parents;
    for (const Tag& t : allTags_) {
        if (const auto& p = t.parentId()) {
            childBooks[*p] += t.count();
            parents.insert(*p);
        }
    }
    visible_.clear();
    for (const Tag& t : allTags_) {
        // At the root a shelf qualifies by having no parent. Below it the optional is compared
        // with an id, and an empty optional equals no id, so root shelves drop out.
        if (current_ ? t.parentId() == current_->id() : !t.parentId())
            visible_.append(t);
    }
    const bool dark = d_.settings.themeStyle() == QLatin1String("dark");
    const QString book = text("book");
    const QString books = text("books");
    QList<ShelfCardsModel::Card> cards;
    cards.reserve(visible_.size());
    for (qsizetype i = 0; i < visible_.size(); ++i) {
        const Tag& t = visible_[i];
        ShelfCardsModel::Card c;
        c.tagId = t.id();
        c.name = t.name();
        c.hasChildren = parents.contains(t.id());
        // childBooks holds the direct children alone: a shelf with 3 books and sub-shelves of 2
        // and 5 totals 10, whatever lies deeper.
        c.total = t.count() + childBooks.value(t.id());
        c.countLine = NumberFormat::count(t.count(), d_.settings.locale()) + ' ' +
                      (t.count() == 1 ? book : books);
        c.color = cardColor(int(i), dark);
        c.ink = cardInk(int(i), dark);
        c.accessibleName =
            t.name() + QString::fromLatin1(", ") +
            NumberFormat::count(c.total, d_.settings.locale()) +
            (c.total == 1 ? QString::fromLatin1(" livre") : QString::fromLatin1(" livres"));
        c.viewAccessibleName = text("view") + ' ' + t.name();
        cards.append(std::move(c));
    }
    cards_.setCards(std::move(cards));

    // A level without shelves shows its shelf's books instead, once the page has settled.
    const bool leave =
        current_ && visible_.isEmpty() && !loading_ && !loadFailed_ && !lastLoadEmpty_;
    // Navigation is queued when the level turns empty, not again while it stays so; otherwise a
    // theme change in between would queue a second one.
    if (leave && !leaving_) {
        const QString location = bookListLocation(current_->name());
        // A zero timer fires once control is back in the event loop, after this rebuild has
        // emitted changed. The location is captured because current_ may have moved on by then,
        // and with this as context the call is dropped if the controller is destroyed first.
        QTimer::singleShot(0, this, [this, location] {
            if (d_.navigation.replace)
                d_.navigation.replace(location);
        });
    }
    leaving_ = leave;
    emit changed();
}

void ShelvesScreenController::refresh()
{
    // The level is reset before load() so that the rebuild at its start already shows the root,
    // from the old list, while the new one is fetched.
    current_.reset();
    breadcrumb_.clear();
    runDetached(load());
}

QCoro::Task<void> ShelvesScreenController::load()
{
    // Each load takes a new number. If a second starts while the first waits, the first wakes with
    // serial 1 against loadSerial_ 2 and returns without touching loading_, which is left for the
    // second to clear.
    const int serial = ++loadSerial_;
    loading_ = true;
    rebuild();
    QPointer self(this);
    std::optional<QList<Tag>> loaded;
    QString failure;
    try {
        loaded = co_await d_.tags.getTags();
    } catch (const std::exception& e) {
        failure = errorTextOf(e);
    }
    // Only the latest load is shown; a tab that is gone shows nothing.
    if (!self || serial != loadSerial_)
        co_return;
    loading_ = false;
    loadFailed_ = !loaded.has_value();
    errorText_ = failure;
    // Read before the list is moved out of loaded, and set before rebuild(), which does not leave
    // for the book list while this flag is true.
    lastLoadEmpty_ = loaded && loaded->isEmpty();
    // A load that returns no shelves keeps the earlier list (the create dialog's parents).
    if (loaded && !loaded->isEmpty())
        allTags_ = std::move(*loaded);
    rebuild();
}

void ShelvesScreenController::goToRoot()
{
    current_.reset();
    breadcrumb_.clear();
    rebuild();
}

void ShelvesScreenController::goToCrumb(int k)
{
    if (k < 0 || k >= breadcrumb_.size())
        return;
    // With the breadcrumb A, B, C, k = 1 opens B and keeps only A above it. The shelf is copied
    // out before the cut because mid(0, k) drops entry k itself.
    current_ = breadcrumb_[k];
    breadcrumb_ = breadcrumb_.mid(0, k);
    rebuild();
}

// Returns a copy, since a later rebuild() clears visible_; a row outside the level gives an empty
// result, which callers treat as nothing to do.
std::optional<Tag> ShelvesScreenController::visibleAt(int row) const
{
    if (row < 0 || row >= visible_.size())
        return std::nullopt;
    return visible_[row];
}

void ShelvesScreenController::open(int row)
{
    const std::optional<Tag> shelf = visibleAt(row);
    if (!shelf)
        return;
    // Entering a shelf without sub-shelves would show an empty level, so its books open directly
    // and current_ stays as it is.
    if (!hasChildren(*shelf)) {
        viewBooks(row);
        return;
    }
    // The shelf being left joins the breadcrumb before current_ is overwritten. At the root there
    // is none, so the breadcrumb of an opened root shelf is empty.
    if (current_)
        breadcrumb_.append(*current_);
    current_ = shelf;
    rebuild();
}

void ShelvesScreenController::viewBooks(int row)
{
    if (const std::optional<Tag> shelf = visibleAt(row); shelf && d_.navigation.replace)
        d_.navigation.replace(bookListLocation(shelf->name()));
}

void ShelvesScreenController::scanInto(int row)
{
    if (const std::optional<Tag> shelf = visibleAt(row))
        runDetached(scanIntoShelf(*shelf));
}

// The shelf comes by value because the coroutine may go on after scanInto() and its local optional
// are gone. The reload follows whatever the pushed page returned, since the book counts may have
// changed.
QCoro::Task<void> ShelvesScreenController::scanIntoShelf(Tag shelf)
{
    if (!d_.navigation.push)
        co_return;
    QPointer self(this);
    const QVariantMap extra = scanExtra(shelf);
    const QString scan = QString::fromLatin1("/scan");
    const QVariant closedWith = co_await d_.navigation.push(scan, extra);
    Q_UNUSED(closedWith);
    if (self)
        refresh();
}

QString ShelvesScreenController::nameError(const QString& name) const
{
    return d_.nameError(name);
}

QVariantList ShelvesScreenController::parentOptions(const QList<Tag>& shelves)
{
    // The order must match the list given to chosenParent(), which looks up the form's answer by
    // position.
    QVariantList options;
    for (const Tag& t : shelves)
        options.append(QVariantMap{{QString::fromLatin1("id"), qint64(t.id())},
                                   {QString::fromLatin1("name"), t.name()}});
    return options;
}

QString ShelvesScreenController::formKind()
{
    return QString::fromLatin1("shelfForm");
}

QString ShelvesScreenController::deleteKind()
{
    return QString::fromLatin1("confirmDelete");
}

QVariantMap ShelvesScreenController::formArgs(bool editing, const QString& name, bool choose,
                                              const QList<Tag>& choices, int selected) const
{
    return {{QString::fromLatin1("title"), text(editing ? "edit_shelf" : "create_shelf")},
            {QString::fromLatin1("confirm"), text(editing ? "update" : "create")},
            {QString::fromLatin1("name"), name},
            {QString::fromLatin1("showParents"), choose},
            {QString::fromLatin1("parents"), parentOptions(choices)},
            {QString::fromLatin1("parent"), selected}};
}

QVariantMap ShelvesScreenController::deleteArgs(const Tag& shelf) const
{
    QString message = text("delete_shelf_confirm");
    message.replace(QString::fromLatin1("%s"), shelf.name());
    return {{QString::fromLatin1("title"), text("delete_shelf")},
            {QString::fromLatin1("message"), message},
            {QString::fromLatin1("confirm"), text("delete")},
            {QString::fromLatin1("warning"), QString()}};
}

// The shelf's name travels under shelfId and its full path under shelfName; the numeric id is not
// sent.
QVariantMap ShelvesScreenController::scanExtra(const Tag& shelf)
{
    return {{QString::fromLatin1("shelfId"), shelf.name()},
            {QString::fromLatin1("shelfName"), shelf.fullPath()},
            {QString::fromLatin1("batch"), true}};
}

void ShelvesScreenController::succeed(Change change, const QString& name)
{
    QString message = text(change == Change::Created   ? "shelf_created"
                           : change == Change::Updated ? "shelf_updated"
                                                       : "shelf_deleted");
    d_.snackBars.success(message.replace(QString::fromLatin1("%s"), name));
    refresh();
}

void ShelvesScreenController::fail(const QString& message)
{
    d_.snackBars.error(message);
}

void ShelvesScreenController::create()
{
    runDetached(createShelf());
}

QCoro::Task<void> ShelvesScreenController::createShelf()
{
    QPointer self(this);
    // The preset and the choices are copies taken before the dialog opens. A reload during the
    // wait may change current_ and allTags_, while the answer is a position in the list the form
    // was given. When no choice is offered, saveForm() falls back on the preset, so the new shelf
    // still goes under the opened one.
    const std::optional<Tag> preset = current_;
    const bool choose = d_.hierarchical() && !allTags_.isEmpty();
    const QList<Tag> choices = choose ? allTags_ : QList<Tag>();
    const QVariantMap args =
        formArgs(false, QString(), choose, choices, positionOf(preset, choices));
    const std::optional<QVariant> answer = co_await prompts_->ask(formKind(), args);
    if (!self || !answer)
        co_return;
    // Using this here relies on the self check above: saveForm() calls the function before it
    // waits for anything.
    const auto create = [this](QString name, std::optional<std::int64_t> parentId) {
        return d_.tags.createTag(std::move(name), parentId);
    };
    co_await saveForm(*answer, choices, choose, preset, Change::Created, create);
}

void ShelvesScreenController::edit(int row)
{
    if (const std::optional<Tag> shelf = visibleAt(row))
        runDetached(editShelf(*shelf));
}

QCoro::Task<void> ShelvesScreenController::editShelf(Tag shelf)
{
    QPointer self(this);
    std::optional<Tag> currentParent;
    if (const auto& p = shelf.parentId())
        for (const Tag& t : allTags_)
            if (t.id() == *p) {
                currentParent = t;
                break;
            }
    const bool choose = d_.hierarchical() && !allTags_.isEmpty();
    QList<Tag> choices;
    if (choose) {
        // Never the shelf itself or a shelf below it: that would make a cycle.
        const QSet<std::int64_t> below = Tag::getDescendantIds(shelf.id(), allTags_);
        for (const Tag& t : allTags_)
            if (t.id() != shelf.id() && !below.contains(t.id()))
                choices.append(t);
    }
    // The position is found in the filtered list. With shelf 1 holding 2, 2 holding 3, and a
    // separate 4, editing 2 offers 1 and 4, and its parent 1 stands at position 1.
    const QVariantMap args =
        formArgs(true, shelf.name(), choose, choices, positionOf(currentParent, choices));
    const std::optional<QVariant> answer = co_await prompts_->ask(formKind(), args);
    if (!self || !answer)
        co_return;
    const auto update = [this, id = shelf.id()](QString name,
                                                std::optional<std::int64_t> parentId) {
        return d_.tags.updateTag(id, std::move(name), parentId);
    };
    co_await saveForm(*answer, choices, choose, currentParent, Change::Updated, update);
}

// The arguments, write included, are taken by value so that they live in the coroutine's own frame
// across the wait.
QCoro::Task<void> ShelvesScreenController::saveForm(
    QVariant answer, QList<Tag> choices, bool choose, std::optional<Tag> preset, Change change,
    std::function<QCoro::Task<Tag>(QString name, std::optional<std::int64_t> parentId)> write)
{
    QPointer self(this);
    const QString name = shelf_form::nameOf(answer);
    if (name.isEmpty())
        co_return;
    const std::optional<std::int64_t> parentId = chosenParent(answer, choices, choose, preset);
    QString failure;
    try {
        co_await write(name, parentId);
    } catch (const std::exception& e) {
        // The text is carried out of the handler so that the check for a destroyed controller
        // comes before any message is shown.
        failure = errorTextOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        fail(failure);
    else
        succeed(change, QString());
}

void ShelvesScreenController::remove(int row)
{
    if (const std::optional<Tag> shelf = visibleAt(row))
        runDetached(deleteShelf(*shelf));
}

QCoro::Task<void> ShelvesScreenController::deleteShelf(Tag shelf)
{
    QPointer self(this);
    const QVariantMap args = deleteArgs(shelf);
    const std::optional<QVariant> answer = co_await prompts_->ask(deleteKind(), args);
    // No answer and an answer of false both end here, with nothing deleted and no message.
    if (!self || !answer || !answer->toBool())
        co_return;
    // The shelf alone: what becomes of its sub-shelves is the core's business.
    QString failure;
    try {
        co_await d_.tags.deleteTag(shelf.id());
    } catch (const std::exception& e) {
        failure = errorTextOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        fail(failure);
        co_return;
    }
    succeed(Change::Deleted, shelf.name());
}

} // namespace vellumora
