#pragma once

#include "models/book.h"
#include "models/collection.h"
#include "ui/catalogue/author_field_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/shelves/hierarchical_tag_selector_controller.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class BookCelebrations;
class BookRepository;
class CollectionRepository;
class CopyRepository;
class ImageFilePicker;
class SnackBarHost;
class TagRepository;
class ThemeProvider;

// What the edit form reaches outside the catalogue.
struct EditBookServices
{
    BookRepository& books;
    CopyRepository& copies;
    CollectionRepository& collections;
    TagRepository& tags;
    const ThemeProvider& settings;
    SnackBarHost& snackBars;
    BookCelebrations& celebrations;

    // Closes the form with its result.
    std::function<void(QVariant result)> close;
    // Opens a location on top of the form.
    std::function<void(QString location)> open;
    // The catalogue changed: the hub's copy is marked out of date and a sync starts.
    std::function<void()> markHubCatalogDirty;
    // The finished-book overlay, given the book's title.
    std::function<void(QString title)> bookFinished;
    // A new cover file for the book, from a picture the user chooses with `files` or (camera) a
    // photo; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(ImageFilePicker& files,
                                                      std::int64_t bookId, bool camera)>
        newCover;
    // Forgets the decoded picture of a cover address, so that a file replaced in place shows anew.
    std::function<void(QString address)> evictCover;
    bool cameraAvailable = false;
};

// The edit form of one book: its fields, authors, status and reading dates, the availability of
// its first copy, owned and private, formats, price, shelves, collections and cover. Nothing is
// written before the save, except a replaced cover. The form closes with true after a save or a
// delete, and with whether anything changed when the user goes back.
class EditBookController : public QObject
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
    // [{value, label, icon, color, selected}]; a stored status outside the options is added grey.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasCopy READ hasCopy NOTIFY fieldsChanged)
    Q_PROPERTY(QString copyStatus READ copyStatus WRITE setCopyStatus NOTIFY fieldsChanged)
    // [{value, label, color, selected}] of the first copy's availability.
    Q_PROPERTY(QVariantList availabilityOptions READ availabilityOptions NOTIFY fieldsChanged)
    Q_PROPERTY(bool showsStartedDate READ showsStartedDate NOTIFY fieldsChanged)
    Q_PROPERTY(bool showsFinishedDate READ showsFinishedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString startedDate READ startedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString finishedDate READ finishedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString startedDateShown READ startedDateShown NOTIFY fieldsChanged)
    Q_PROPERTY(QString finishedDateShown READ finishedDateShown NOTIFY fieldsChanged)
    Q_PROPERTY(QDate earliestDate READ earliestDate CONSTANT)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY fieldsChanged)
    Q_PROPERTY(int coverVersion READ coverVersion NOTIFY fieldsChanged)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool fetchingDetails READ fetchingDetails NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(bool commerceEnabled READ commerceEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool digitalFormatsEnabled READ digitalFormatsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool allowPrivateBooks READ allowPrivateBooks NOTIFY settingsChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY settingsChanged)
    Q_PROPERTY(vellumora::AuthorFieldController* authorField READ authorField CONSTANT)
    Q_PROPERTY(vellumora::HierarchicalTagSelectorController* shelves READ shelves CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    EditBookController(Book book, EditBookServices services, QObject* parent = nullptr);
    ~EditBookController() override;

    // Loads the authors, the collections and the first copy. Separate from construction so that
    // tests see the opened fields first.
    void start();
    QCoro::Task<void> load();

    QString screenTitle() const { return text("edit_book_title"); }
    const QString& title() const { return title_; }
    void setTitle(const QString& text);
    const QString& titleError() const { return titleError_; }
    const QString& isbn() const { return isbn_; }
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
    bool hasCopy() const { return copyId_.has_value(); }
    const std::optional<std::int64_t>& copyId() const { return copyId_; }
    const QString& copyStatus() const { return copyStatus_; }
    void setCopyStatus(const QString& status);
    QVariantList availabilityOptions() const;
    bool showsStartedDate() const;
    bool showsFinishedDate() const;
    const QString& startedDate() const { return startedDate_; }
    const QString& finishedDate() const { return finishedDate_; }
    QString startedDateShown() const;
    QString finishedDateShown() const;
    QDate earliestDate() const;
    const QString& coverAddress() const { return coverAddress_; }
    int coverVersion() const { return coverVersion_; }
    bool cameraAvailable() const { return s_.cameraAvailable; }
    bool saving() const { return saving_; }
    bool fetchingDetails() const { return false; }
    bool canSave() const { return !fetchingDetails(); }
    bool commerceEnabled() const;
    bool digitalFormatsEnabled() const;
    bool allowPrivateBooks() const;
    QString currency() const;
    AuthorFieldController* authorField() const { return authors_; }
    HierarchicalTagSelectorController* shelves() const { return shelves_; }
    ViewPrompts* prompts() const { return prompts_; }
    const QList<Collection>& selectedCollections() const { return selectedCollections_; }
    void setSelectedCollections(QList<Collection> collections);
    bool hasChanges() const { return hasChanges_; }

    // The update sent to the catalogue. Throws for a price or a date that does not read.
    nlohmann::ordered_json updateRecord() const;

    Q_INVOKABLE void toggleStatus(const QString& value);
    Q_INVOKABLE void toggleFormat(const QString& format);
    // The date picker's first date for "started" or "finished".
    Q_INVOKABLE QDate pickerStart(const QString& which) const;
    Q_INVOKABLE void setDate(const QString& which, const QDate& date);
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void back();
    Q_INVOKABLE void searchOnline();
    Q_INVOKABLE void chooseCover() { replaceCover(false); }
    Q_INVOKABLE void takePhoto() { replaceCover(true); }

    QCoro::Task<void> saveBook();
    QCoro::Task<void> deleteBook();
    QCoro::Task<void> replaceCoverWith(bool camera);

signals:
    void fieldsChanged();
    void busyChanged();
    void settingsChanged();

private:
    void fillFrom(const Book& book);
    void replaceCover(bool camera);
    void closeWith(const QVariant& result);
    // Ends a save or delete that failed: the form stays open and says why.
    void failed(const char* key, const QString& failure);
    QString text(const char* key) const;

    Book book_;
    EditBookServices s_;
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
    QString startedDate_;
    QString finishedDate_;
    QString readingStatus_ = QStringLiteral("to_read");
    QString initialReadingStatus_;
    QString coverAddress_;
    int coverVersion_ = 0;
    QStringList digitalFormats_;
    QList<Collection> selectedCollections_;
    std::optional<std::int64_t> copyId_;
    QString copyStatus_ = QStringLiteral("available");
    bool owned_ = true;
    bool ownedAtOpen_ = true;
    bool private_ = false;
    bool saving_ = false;
    bool hasChanges_ = false;
    bool closed_ = false;
};

} // namespace vellumora
