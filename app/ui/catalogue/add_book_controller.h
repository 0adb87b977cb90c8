#pragma once

#include "models/book.h"
#include "models/collection.h"
#include "ui/catalogue/author_field_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/shelves/hierarchical_tag_selector_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class BookRefreshNotifier;
class BookRepository;
class ImageFilePicker;
class CollectionRepository;
class CopyRepository;
class SnackBarHost;
class TagRepository;
class ThemeProvider;

// The add form's route arguments, texts all ("" when absent).
struct AddBookArgs
{
    QString isbn;
    QString collectionId;
    QString collectionName;
    // A shelf's name or full path, saved unchanged as one of the new book's subjects.
    QString shelfId;
    QString shelfName;

    static AddBookArgs fromMap(const QVariantMap& args);
};

// What the form reaches outside the catalogue: the metadata look-up, the cover files, the
// navigation and what is told once a book was added.
struct AddBookServices
{
    BookRepository& books;
    CopyRepository& copies;
    CollectionRepository& collections;
    TagRepository& tags;
    const ThemeProvider& settings;
    SnackBarHost& snackBars;
    BookRefreshNotifier& bookRefresh;

    // The metadata of an ISBN from the outside catalogues; none when nothing was found.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(QString isbn)> lookup;
    // Opens a location on top of the form; completes with the value it closes with.
    std::function<QCoro::Task<QVariant>(QString location)> push;
    // Closes the form with its result.
    std::function<void(QVariant result)> close;
    // Opens a location on top of whatever is shown.
    std::function<void(QString location)> open;
    // A new temporary cover file from an image the user chooses with `files` (its path); none
    // when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(ImageFilePicker& files)> pickCover;
    // Gives a temporary cover file the book's name in its folder; none when the file is gone.
    std::function<QCoro::Task<std::optional<QString>>(QString path, std::int64_t bookId)>
        renameCover;
    // Deletes a temporary cover file that no saved book took over.
    std::function<void(QString path)> discardCover;
    // The catalogue changed: the hub's copy is marked out of date, the peers are synchronised,
    // the library is known to hold books.
    std::function<void()> markHubCatalogDirty;
    std::function<void()> syncPeers;
    std::function<void()> markHasBooks;
};

// The add form: every field of a new book, the ISBN look-up 800 ms after the last key that
// fills only empty fields, the warning when the ISBN is already catalogued (with "add copy"),
// the authors, the cover, shelves and collections, and the save. The form closes with the new
// book's id (or the existing one's after "add copy"), and the book's page opens.
class AddBookController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString screenTitle READ screenTitle NOTIFY settingsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY fieldsChanged)
    Q_PROPERTY(QString isbn READ isbn WRITE setIsbn NOTIFY fieldsChanged)
    Q_PROPERTY(QString publisher READ publisher WRITE setPublisher NOTIFY fieldsChanged)
    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY fieldsChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY fieldsChanged)
    Q_PROPERTY(QString pageCount READ pageCount WRITE setPageCount NOTIFY fieldsChanged)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY fieldsChanged)
    Q_PROPERTY(bool owned READ owned WRITE setOwned NOTIFY fieldsChanged)
    Q_PROPERTY(bool isPrivate READ isPrivate WRITE setIsPrivate NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList digitalFormats READ digitalFormats NOTIFY fieldsChanged)
    Q_PROPERTY(QString readingStatus READ readingStatus NOTIFY fieldsChanged)
    // [{value, label, icon, color, selected}] for the status chips (the "no status" option is
    // not shown as a chip).
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY fieldsChanged)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY fieldsChanged)
    Q_PROPERTY(bool coverShown READ coverShown NOTIFY fieldsChanged)
    // Whether this build can take a cover from an image file.
    Q_PROPERTY(bool canPickCover READ canPickCover CONSTANT)
    // [{name, dates, bio, imageUrl}] of the last look-up's authors, while there are chips.
    Q_PROPERTY(QVariantList authorProfiles READ authorProfiles NOTIFY fieldsChanged)
    Q_PROPERTY(bool fetchingDetails READ fetchingDetails NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool addingCopy READ addingCopy NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(bool isbnExists READ isbnExists NOTIFY busyChanged)
    Q_PROPERTY(QString existingBookLine READ existingBookLine NOTIFY busyChanged)
    Q_PROPERTY(bool commerceEnabled READ commerceEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool digitalFormatsEnabled READ digitalFormatsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool allowPrivateBooks READ allowPrivateBooks NOTIFY settingsChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY settingsChanged)
    Q_PROPERTY(vellumora::AuthorFieldController* authorField READ authorField CONSTANT)
    Q_PROPERTY(vellumora::HierarchicalTagSelectorController* shelves READ shelves CONSTANT)
    // The file dialog the cover asks its view for.
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    static constexpr int kIsbnDelayMs = 800;
    static constexpr int kCloseDelayMs = 400;

    AddBookController(AddBookArgs args, AddBookServices services, QObject* parent = nullptr);
    ~AddBookController() override;

    // The start: the given ISBN is looked up at once, the authors of the library and the
    // pre-selected collection are loaded. Separate from construction so that tests may hold
    // the look-ups back.
    void start();

    QString screenTitle() const;
    const QString& title() const { return title_; }
    void setTitle(const QString& text);
    const QString& titleError() const { return titleError_; }
    const QString& isbn() const { return isbn_; }
    // Every change of the ISBN field goes through the look-up's listener.
    void setIsbn(const QString& text);
    const QString& publisher() const { return publisher_; }
    void setPublisher(const QString& text);
    const QString& year() const { return year_; }
    void setYear(const QString& text);
    const QString& summary() const { return summary_; }
    void setSummary(const QString& text);
    const QString& pageCount() const { return pageCount_; }
    void setPageCount(const QString& text);
    const QString& price() const { return price_; }
    void setPrice(const QString& text);
    bool owned() const { return owned_; }
    void setOwned(bool owned);
    bool isPrivate() const { return private_; }
    void setIsPrivate(bool hidden);
    const QStringList& digitalFormats() const { return digitalFormats_; }
    const QString& readingStatus() const { return readingStatus_; }
    QVariantList statusOptions() const;
    // The status the chips show: the stored one when it is an option, else the first option.
    QString shownStatus() const;
    const QString& coverAddress() const { return coverAddress_; }
    bool coverShown() const;
    bool canPickCover() const { return bool(s_.pickCover); }
    const std::optional<QString>& tempCoverPath() const { return tempCoverPath_; }
    QVariantList authorProfiles() const;
    const QStringList& subjects() const { return subjects_; }
    const QList<Collection>& selectedCollections() const { return selectedCollections_; }
    bool fetchingDetails() const { return fetchingDetails_ > 0; }
    bool saving() const { return saving_; }
    bool addingCopy() const { return addingCopy_; }
    bool canSave() const { return !fetchingDetails() && !isbnExists_; }
    bool isbnExists() const { return isbnExists_; }
    const std::optional<Book>& existingBook() const { return existingBook_; }
    QString existingBookLine() const;
    bool commerceEnabled() const;
    bool digitalFormatsEnabled() const;
    bool allowPrivateBooks() const;
    QString currency() const;
    AuthorFieldController* authorField() const { return authors_; }
    HierarchicalTagSelectorController* shelves() const { return shelves_; }
    ViewPrompts* prompts() const { return prompts_; }

    // The title, the ISBN or an author chip holds something: leaving asks first.
    bool hasFormData() const;
    // The book map sent to the catalogue. Throws for a price that is not a number.
    nlohmann::ordered_json bookRecord() const;
    // The ISBN reduced to what a look-up takes: digits and capital X.
    static QString cleanedIsbn(const QString& text);

    Q_INVOKABLE void toggleStatus(const QString& value);
    Q_INVOKABLE void toggleFormat(const QString& format);
    Q_INVOKABLE void lookUpNow();
    Q_INVOKABLE void save();
    Q_INVOKABLE void addCopy();
    Q_INVOKABLE void viewExisting();
    Q_INVOKABLE void pickCover();
    Q_INVOKABLE void scanIsbn();
    Q_INVOKABLE void searchOnline();
    // The back button: closes at once, or asks through discardRequested() when data would be
    // lost; the view answers with discard().
    Q_INVOKABLE void back();
    Q_INVOKABLE void discard();

    QCoro::Task<void> fetchBookDetails(QString isbn);
    QCoro::Task<void> saveBook();
    QCoro::Task<void> addCopyOfExisting();
    QCoro::Task<void> pickCoverFile();

signals:
    void fieldsChanged();
    void busyChanged();
    void settingsChanged();
    void discardRequested();
    // The floating "+1" of a book added.
    void celebrate(const QString& text);

private:
    QCoro::Task<void> loadAuthors();
    QCoro::Task<void> loadPreSelectedCollection();
    void onIsbnChanged();
    void onIsbnTimer();
    void fillFromLookup(const nlohmann::ordered_json& result);
    void normaliseStatusLater();
    void closeWith(const QVariant& result);
    QString text(const char* key) const;

    AddBookArgs args_;
    AddBookServices s_;
    AuthorFieldController* authors_;
    HierarchicalTagSelectorController* shelves_;
    ViewPrompts* prompts_;
    std::unique_ptr<ImageFilePicker> files_;

    QString title_;
    QString titleError_;
    QString isbn_;
    QString publisher_;
    QString year_;
    QString summary_;
    QString pageCount_;
    QString price_;
    QString readingStatus_;
    QString coverAddress_;
    std::optional<QString> tempCoverPath_;
    std::optional<nlohmann::ordered_json> authorProfiles_;
    int fetchingDetails_ = 0;
    bool saving_ = false;
    std::optional<QString> lastLookedUpIsbn_;
    std::optional<QString> lastWarnedIsbn_;
    QStringList subjects_;
    QList<Collection> selectedCollections_;
    std::optional<Book> existingBook_;
    bool isbnExists_ = false;
    bool addingCopy_ = false;
    QStringList digitalFormats_{QStringLiteral("paper")};
    bool owned_ = true;
    bool private_ = false;
    QTimer isbnTimer_;
    QString timerIsbn_;
    QString lastIsbnText_;
    bool closed_ = false;
};

} // namespace vellumora
