#pragma once

#include "models/books/book.h"
#include "ui/catalogue/forms/add_book_title_completion.h"
#include "ui/catalogue/forms/book_form_state.h"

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

class BookCelebrations;
class BookRefreshNotifier;
class SearchCache;
class TimerScheduler;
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
    // The title to start with (what the online search looked for).
    QString title;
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
    // The "+1" of a book added and the progress it made.
    BookCelebrations& celebrations;

    // The metadata of an ISBN from the outside catalogues; none when nothing was found,
    // CataloguesOffline when no catalogue could be reached.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(QString isbn)> lookup;
    // Opens a location on top of the form; completes with the value it closes with.
    std::function<QCoro::Task<QVariant>(QString location)> push;
    // Closes the form with its result, back to the page beneath it; false when there is none
    // (an address typed or gone to).
    std::function<bool(QVariant result)> close;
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
    // The title completion's online search (completion mode, the interface's language; an empty
    // list on failure), its cache of recent searches and its timers; no completion without them.
    std::function<QCoro::Task<QList<nlohmann::ordered_json>>(QString query)> searchTitles;
    SearchCache* searchCache = nullptr;
    TimerScheduler* timers = nullptr;
    // A new temporary cover file from a photo the user takes (its path), none when cancelled,
    // and whether a camera can take one; no camera button without both.
    std::function<QCoro::Task<std::optional<QString>>()> takePhoto;
    std::function<bool()> cameraAvailable;
    // Goes to a location in the form's place, when closing found no page beneath it.
    std::function<void(QString location)> replace;
};

// The add form: every field of a new book, the ISBN look-up 800 ms after the last key that
// fills only empty fields, the warning when the ISBN is already catalogued (with "add copy"),
// the authors, the cover, shelves and collections, and the save. The form closes with the new
// book's id (or the existing one's after "add copy"), whose page the caller opens; with nothing
// beneath it, that page takes the form's place.
class AddBookController : public BookFormState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString screenTitle READ screenTitle NOTIFY settingsChanged)
    // [{value, label, icon, color, selected}] for the status chips (the "no status" option is
    // not shown as a chip).
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY fieldsChanged)
    Q_PROPERTY(bool coverShown READ coverShown NOTIFY fieldsChanged)
    // Whether this build can take a cover from an image file, and from a camera.
    Q_PROPERTY(bool canPickCover READ canPickCover CONSTANT)
    Q_PROPERTY(bool canTakePhoto READ canTakePhoto CONSTANT)
    // [{name, dates, bio, imageUrl}] of the last look-up's authors, while there are chips.
    Q_PROPERTY(QVariantList authorProfiles READ authorProfiles NOTIFY fieldsChanged)
    Q_PROPERTY(bool addingCopy READ addingCopy NOTIFY busyChanged)
    Q_PROPERTY(bool isbnExists READ isbnExists NOTIFY busyChanged)
    Q_PROPERTY(QString existingBookLine READ existingBookLine NOTIFY busyChanged)
    // The title field's completion from the online catalogues; null without a search service.
    Q_PROPERTY(vellumora::TitleCompletion* titleCompletion READ titleCompletion CONSTANT)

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
    QVariantList statusOptions() const;
    // The status the chips show: the stored one when it is an option, else the first option.
    QString shownStatus() const;
    bool coverShown() const;
    bool canPickCover() const { return bool(s_.pickCover); }
    bool canTakePhoto() const { return s_.takePhoto && s_.cameraAvailable && s_.cameraAvailable(); }
    const std::optional<QString>& tempCoverPath() const { return tempCoverPath_; }
    QVariantList authorProfiles() const;
    const QStringList& subjects() const { return subjects_; }
    bool addingCopy() const { return addingCopy_; }
    // Not while a look-up runs, the ISBN is catalogued already or a title search waits.
    bool canSave() const override
    {
        return !fetchingDetails() && !isbnExists_ && !(titles_ && titles_->searching());
    }
    bool isbnExists() const { return isbnExists_; }
    const std::optional<Book>& existingBook() const { return existingBook_; }
    QString existingBookLine() const;
    TitleCompletion* titleCompletion() const { return titles_; }

    // The title, the ISBN or an author chip holds something: leaving asks first.
    bool hasFormData() const;
    // The book map sent to the catalogue. Throws for a price that is not a number.
    nlohmann::ordered_json bookRecord() const;

    Q_INVOKABLE void toggleStatus(const QString& value);
    Q_INVOKABLE void lookUpNow();
    Q_INVOKABLE void save();
    Q_INVOKABLE void addCopy();
    Q_INVOKABLE void viewExisting();
    Q_INVOKABLE void pickCover();
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void scanIsbn();
    Q_INVOKABLE void searchOnline();
    // The back button: closes at once, or asks through discardRequested() when data would be
    // lost; the view answers with discard().
    Q_INVOKABLE void back();
    Q_INVOKABLE void discard();
    // The completion's result at `index` was picked: the title shows it, and the form fills from
    // it or from the edition chosen among the work's other editions.
    Q_INVOKABLE void chooseTitleOption(int index);

    QCoro::Task<void> fetchBookDetails(QString isbn);
    QCoro::Task<void> saveBook();
    QCoro::Task<void> addCopyOfExisting();
    QCoro::Task<void> pickCoverFile() { return newCover(false); }
    QCoro::Task<void> takeCoverPhoto() { return newCover(true); }
    QCoro::Task<void> pickTitle(nlohmann::ordered_json option);
    // Every field the result holds overwrites the form's; the ISBN it brings is not looked up.
    void fillFromSelection(const nlohmann::ordered_json& result);

signals:
    void discardRequested();

protected:
    // Every change of the ISBN field goes through the look-up's listener.
    void isbnEdited() override { onIsbnChanged(); }
    void titleEdited() override;

private:
    // A cover from an image file or (photo) the camera becomes the form's temporary cover.
    QCoro::Task<void> newCover(bool photo);
    QCoro::Task<void> loadAuthors();
    QCoro::Task<void> loadPreSelectedCollection();
    void onIsbnChanged();
    void onIsbnTimer();
    void fillFromLookup(const nlohmann::ordered_json& result);
    void normaliseStatusLater();
    void closeWith(const QVariant& result);

    AddBookArgs args_;
    AddBookServices s_;
    // The book a save made, kept when a later step failed so that the next save finishes it.
    std::optional<std::int64_t> createdId_;
    // The cover file under the book's name, while the book does not point at it yet.
    std::optional<QString> renamedCover_;
    std::optional<QString> tempCoverPath_;
    std::optional<nlohmann::ordered_json> authorProfiles_;
    std::optional<QString> lastLookedUpIsbn_;
    std::optional<QString> lastWarnedIsbn_;
    QStringList subjects_;
    std::optional<Book> existingBook_;
    bool isbnExists_ = false;
    bool addingCopy_ = false;
    QTimer isbnTimer_;
    QString timerIsbn_;
    QString lastIsbnText_;
    bool closed_ = false;
    TitleCompletion* titles_ = nullptr;
};

} // namespace vellumora
