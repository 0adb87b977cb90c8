#pragma once

#include "models/books/book.h"
#include "ui/catalogue/forms/book_form_state.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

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
    // A new cover file for the book, from a picture the user chooses with `files` or (camera) a
    // photo; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(ImageFilePicker& files, std::int64_t bookId,
                                                      bool camera)>
        newCover;
    // Forgets the decoded picture of a cover address, so that a file replaced in place shows anew.
    std::function<void(QString address)> evictCover;
    bool cameraAvailable = false;
    // The metadata of an ISBN from the outside catalogues; none when nothing was found.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(QString isbn)> lookup;
};

// The edit form of one book: its fields, authors, status and reading dates, the availability of
// its first copy, owned and private, formats, price, shelves, collections and cover. Nothing is
// written before the save, except a replaced cover. The form closes with true after a save or a
// delete, and with whether anything changed when the user goes back.
class EditBookController : public BookFormState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString screenTitle READ screenTitle NOTIFY settingsChanged)
    // [{value, label, icon, color, selected}]; a stored status outside the options is added grey.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasCopy READ hasCopy NOTIFY fieldsChanged)
    Q_PROPERTY(QString copyStatus READ copyStatus WRITE setCopyStatus NOTIFY fieldsChanged)
    // [{value, label, icon, color, selected}] of the first copy's availability.
    Q_PROPERTY(QVariantList availabilityOptions READ availabilityOptions NOTIFY fieldsChanged)
    Q_PROPERTY(bool showsStartedDate READ showsStartedDate NOTIFY fieldsChanged)
    Q_PROPERTY(bool showsFinishedDate READ showsFinishedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString startedDate READ startedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString finishedDate READ finishedDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString startedDateShown READ startedDateShown NOTIFY fieldsChanged)
    Q_PROPERTY(QString finishedDateShown READ finishedDateShown NOTIFY fieldsChanged)
    Q_PROPERTY(QDate earliestDate READ earliestDate CONSTANT)
    Q_PROPERTY(int coverVersion READ coverVersion NOTIFY fieldsChanged)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)

public:
    // How long the fields a look-up filled stay highlighted.
    static constexpr int kHighlightMs = 2500;

    EditBookController(Book book, EditBookServices services, QObject* parent = nullptr);
    ~EditBookController() override;

    // Loads the authors, the collections and the first copy. Separate from construction so that
    // tests see the opened fields first.
    void start();
    QCoro::Task<void> load();

    QString screenTitle() const { return text("edit_book_title"); }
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
    int coverVersion() const { return coverVersion_; }
    bool cameraAvailable() const { return s_.cameraAvailable; }
    bool hasChanges() const { return hasChanges_; }

    // The update sent to the catalogue. Throws for a price or a date that does not read.
    nlohmann::ordered_json updateRecord() const;

    Q_INVOKABLE void toggleStatus(const QString& value);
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
    // Looks the cleaned ISBN up and fills the fields that are still empty.
    QCoro::Task<void> fetchBookDetails(QString isbn);

protected:
    // A complete ISBN typed is looked up at once (no pause, no memory of earlier look-ups).
    void isbnEdited() override;
    // Going back after changing the collections answers true, though nothing was stored.
    void collectionsEdited() override { hasChanges_ = true; }

private:
    void fillFromLookup(const nlohmann::ordered_json& result);
    void fillFrom(const Book& book);
    void replaceCover(bool camera);
    void closeWith(const QVariant& result);
    // Ends a save or delete that failed: the form stays open and says why.
    void failed(const char* key, const QString& failure);

    Book book_;
    EditBookServices s_;
    QString startedDate_;
    QString finishedDate_;
    QString initialReadingStatus_;
    int coverVersion_ = 0;
    std::optional<std::int64_t> copyId_;
    QString copyStatus_ = QStringLiteral("available");
    bool ownedAtOpen_ = true;
    bool hasChanges_ = false;
    bool closed_ = false;
    std::optional<QString> lastWarnedIsbn_;
    QTimer highlightTimer_;
};

} // namespace vellumora
