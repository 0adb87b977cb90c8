#pragma once

#include "models/books/book.h"
#include "models/books/copy.h"
#include "models/collections/collection.h"
#include "models/contacts/book_lend_recipient.h"
#include "models/contacts/contact.h"
#include "models/contacts/loan.h"
#include "ui/catalogue/details/book_details_cover_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/gamification/celebrations/book_celebrations.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class LibraryChangeFeed;

class ApiService;
class AudioSectionController;
class BookNotesPage;
class BookRefreshNotifier;
class Camera;
class CollectionRepository;
class ContactRepository;
class CopyRepository;
class CoverCameraHelper;
class LoanDialogController;
class LoanRepository;
class ThemeProvider;
class ViewImageFilePicker;

// One book of the own catalogue: its details, status, rating, loans, copies and cover, and the
// actions on them. Every change is stored, then the details are read again; the page closes
// with whether something changed, so that the lists reload.
class BookDetailsController : public QObject, public BookCoverHost
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QVariantMap book READ bookMap NOTIFY changed)
    Q_PROPERTY(QVariantList metadata READ metadata NOTIFY changed)
    Q_PROPERTY(QVariantMap status READ statusChip NOTIFY changed)
    Q_PROPERTY(int rating READ rating NOTIFY changed)
    Q_PROPERTY(QVariantList subjects READ subjects NOTIFY changed)
    Q_PROPERTY(QVariantList collections READ collectionList NOTIFY changed)
    Q_PROPERTY(QVariantMap actions READ actions NOTIFY changed)
    Q_PROPERTY(QVariantList loanRows READ loanRows NOTIFY changed)
    Q_PROPERTY(bool showPrivateSwitch READ showPrivateSwitch NOTIFY changed)
    Q_PROPERTY(int coverVersion READ coverVersion NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString headerBlurUrl READ headerBlurUrl NOTIFY changed)
    Q_PROPERTY(bool changedFlag READ changedFlag NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_PROPERTY(vellumora::BookNotesPage* notes READ notes CONSTANT)
    Q_PROPERTY(vellumora::AudioSectionController* audio READ audio CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/copies_notes/book_notes_page.h")
    Q_MOC_INCLUDE("ui/audio/audio_section_controller.h")

public:
    using Translate = std::function<QString(const QString&)>;
    using Clock = std::function<QDateTime()>;

    struct Navigation
    {
        // Opens a location on top; completes with the value the page closed with.
        std::function<QCoro::Task<QVariant>(QString, QVariant)> push;
        // Replaces the current location.
        std::function<void(QString)> replace;
        // Closes this page with a result.
        std::function<void(QVariant)> close;
        // Opens a page that is no route (the sale form); completes with its result.
        std::function<QCoro::Task<QVariant>(QString screen, QVariantMap args)> pushPage;
    };

    struct Deps
    {
        BookRepository& books;
        CopyRepository& copies;
        CollectionRepository& collections;
        LoanRepository& loans;
        ContactRepository& contacts;
        ApiService& api;
        ThemeProvider& settings;
        BookRefreshNotifier& refresh;
        HubCatalogSync& hub;
        SnackBarHost& snackBars;
        PreferenceStore& prefs;
        Camera& camera;
        CoverSearch coverSearch;
        // The metadata of an ISBN from the outside catalogues, or none.
        std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(QString isbn,
                                                                         QString language)>
            lookupMetadata;
        BookCelebrations& celebrations;
        Navigation navigation;
        Translate translate;
        BookCoverActions::Evict evict;
        Clock now;
        // The header's blurred backdrop of a cover address (a file address), made once per key;
        // none: the header shows no backdrop.
        std::function<QCoro::Task<std::optional<QString>>(QString address, QString key)> backdrop;
        // A new loan dialog, loading its recipients; none: the page cannot lend.
        std::function<LoanDialogController*()> loanDialog;
        // The core's reports of changes made elsewhere (a copy handed back or reclaimed through
        // another library): the page follows them. None: it does not.
        LibraryChangeFeed* changesElsewhere = nullptr;
    };

    BookDetailsController(Deps deps, std::int64_t id, std::optional<Book> book,
                          QObject* parent = nullptr);
    ~BookDetailsController() override;

    // --- State ---
    bool loaded() const { return book_.has_value(); }
    std::optional<Book> shownBook() const override { return book_; }
    const QList<Copy>& copies() const { return copies_; }
    const QList<Loan>& activeLoans() const { return loans_; }
    const QHash<std::int64_t, QString>& contactNotes() const { return contactNotes_; }
    bool changedFlag() const { return changed_; }
    int coverVersion() const { return coverVersion_; }
    bool refreshingMetadata() const { return refreshingMetadata_; }
    ViewPrompts* prompts() const { return prompts_; }
    // The notes section below the summary; none: the page shows no notes.
    BookNotesPage* notes() const { return notes_; }
    // Takes the section's state over; set before the view is made.
    void setNotes(BookNotesPage* notes);
    // The audiobook block below the metadata; none: the page shows none. Taken over like the
    // notes; it learns the book once the book is loaded.
    AudioSectionController* audio() const { return audio_; }
    void setAudio(AudioSectionController* audio);
    CoverCameraHelper& camera() const { return *camera_; }
    BookCoverActions& coverActions() const { return *coverActions_; }

    // --- What the view shows ---
    QVariantMap bookMap() const;
    // The metadata card's items in order: {key, label, value} (value "-" when missing).
    QVariantList metadata() const;
    // {value, label, icon, color, known}
    QVariantMap statusChip() const;
    int rating() const;
    QVariantList subjects() const;
    QVariantList collectionList() const;
    // Which buttons show and may be pressed: {copyCount, showCopiesBadge, quickCopies,
    // quickCopiesText, showRefresh, refreshing, deleteEnabled, deleteTooltip, lend, return,
    // borrow, giveBack, sell, lendBusy, sellBusy}.
    QVariantMap actions() const;
    QVariantList loanRows() const;
    bool showPrivateSwitch() const;
    QString coverUrl() const;
    QString headerBlurUrl() const { return headerBlurUrl_; }

    // --- Loading ---
    QCoro::Task<void> fetchBookDetails();
    // Details loads still running (the first one starts with the page).
    int loadsRunning() const { return loadsRunning_; }
    QCoro::Task<void> fetchCopies();

    // --- Intents ---
    Q_INVOKABLE void back();
    Q_INVOKABLE void setRating(const QVariant& rating);
    Q_INVOKABLE void setPrivate(bool value);
    Q_INVOKABLE void openStatusPicker();
    Q_INVOKABLE void openCoverOptions();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void manageCopies();
    Q_INVOKABLE void quickAddCopy();
    Q_INVOKABLE void quickRemoveCopy();
    Q_INVOKABLE void refreshMetadata();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void lend();
    Q_INVOKABLE void returnBook();
    Q_INVOKABLE void borrow();
    Q_INVOKABLE void giveBack();
    Q_INVOKABLE void sell();
    Q_INVOKABLE void openTag(const QString& subject);
    Q_INVOKABLE void openCollection(const QString& collectionId);

    // The flows behind the intents, for callers that wait.
    QCoro::Task<void> navigateBack();
    QCoro::Task<void> updateRating(std::optional<std::int64_t> rating);
    QCoro::Task<void> togglePrivate(bool value);
    QCoro::Task<void> showStatusPicker();
    QCoro::Task<void> changeStatus(QString status);
    QCoro::Task<void> showCoverOptions();
    QCoro::Task<void> editBook();
    QCoro::Task<void> openCopies();
    QCoro::Task<void> addCopyQuickly();
    QCoro::Task<void> removeCopyQuickly();
    QCoro::Task<void> refreshBookMetadata();
    QCoro::Task<void> deleteBook();
    // Asks the loan dialog whom to lend to, then lends to the choice; one at a time.
    QCoro::Task<void> lendBook();
    // Lends a copy to a contact, or offers the book to a peer library.
    // A loan to a contact lasts `durationDays` (the loan settings' default, or the duration the
    // dialog asked for this book).
    QCoro::Task<void> lendTo(BookLendRecipient recipient, int durationDays = 21);
    QCoro::Task<void> returnLentBook();
    QCoro::Task<void> borrowFromContact();
    QCoro::Task<void> giveBackBorrowed();
    // Sells an available copy (asking which when there are several) through the sale form.
    QCoro::Task<void> sellBook();

signals:
    void changed();

private:
    // BookCoverHost
    void coverApplied(std::optional<QString> storedCover) override;
    void markChanged() override;
    void reloadDetails() override;

    QString text(const QString& key) const;
    QString text(const char* key) const { return text(QString::fromLatin1(key)); }
    void evictDisplayedCover() const;
    // One details load; fetchBookDetails counts it.
    QCoro::Task<void> loadDetails();
    QCoro::Task<void> updateStatusWithDate(QString status, QString titleKey);
    QCoro::Task<void> updateStatusDirectly(QString status);
    // Follows a loan offer that waits for its library while the page is shown, and says when it
    // was delivered or given up.
    // Follows a waiting offer until the other library took it, refused it or it was given up;
    // the page shows the copy offered meanwhile.
    QCoro::Task<void> followOffer(std::int64_t offerId, QString library);
    QString offerRefusedText(const QString& library, const QString& why) const;
    void refreshHeaderBlur();
    void showBookInAudio();

    Deps deps_;
    std::int64_t id_;
    ViewPrompts* prompts_;
    std::unique_ptr<ViewImageFilePicker> filePicker_;
    std::unique_ptr<CoverCameraHelper> camera_;
    BookCoverActions* coverActions_;
    BookNotesPage* notes_ = nullptr;
    AudioSectionController* audio_ = nullptr;

    std::optional<Book> book_;
    QList<Copy> copies_;
    QList<Collection> collections_;
    QList<Loan> loans_;
    QHash<std::int64_t, QString> contactNotes_;
    bool changed_ = false;
    int coverVersion_ = 0;
    bool refreshingMetadata_ = false;
    bool lending_ = false;
    bool selling_ = false;
    int loadsRunning_ = 0;
    QString headerBlurUrl_;
    QString headerBlurFor_;
};

} // namespace vellumora
