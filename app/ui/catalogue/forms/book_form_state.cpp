/*
 * Holds the state and setters that the book forms share. A setter ignores an unchanged value,
 * otherwise stores it and emits fieldsChanged; the title and ISBN setters then call a virtual
 * hook, where a form starts its own reaction. Edits from the author field and the collection
 * selector are passed on through the same signal, while the section switches and currency are read
 * from the settings on request.
 */
#include "ui/catalogue/forms/book_form_state.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/covers/view_image_file_picker.h"
#include "ui/frame/startup/app_startup.h"
#include "utils/locale/display_format.h"
#include "utils/text/isbn_validator.h"

namespace vellumora {

// The child controllers belong to this object through their QObject parent. files_ refers to
// prompts_, so prompts_ must be built first; on destruction files_ goes as a member, before
// QObject deletes the children.
BookFormState::BookFormState(const ThemeProvider& settings, TagRepository& tags,
                             CollectionRepository& collections, SnackBarHost& snackBars,
                             QObject* parent)
    : QObject(parent), settings_(settings), authors_(new AuthorFieldController(this)),
      shelves_(new HierarchicalTagSelectorController(
          tags, snackBars, [] { return FrameGlobals::hierarchicalTagsEnabled(); }, this)),
      collectionSelector_(new CollectionSelectorController(
          collections, snackBars, [this](const char* key) { return text(key); }, this)),
      prompts_(new ViewPrompts(this)), files_(std::make_unique<ViewImageFilePicker>(*prompts_))
{
    // Both signals go out, so bindings that listen only to fieldsChanged are read again after a
    // settings change too.
    connect(&settings_, &ThemeProvider::changed, this, [this] {
        emit settingsChanged();
        emit fieldsChanged();
    });
    connect(authors_, &AuthorFieldController::authorsChanged, this, &BookFormState::fieldsChanged);
    connect(collectionSelector_, &CollectionSelectorController::selectionEdited, this,
            [this](const QList<Collection>& chosen) {
                // The list is stored before the hook runs, so collectionsEdited() already sees the
                // new choice.
                selectedCollections_ = chosen;
                collectionsEdited();
                emit fieldsChanged();
            });
}

// Defined here because the header only forward-declares ImageFilePicker, and the unique_ptr needs
// the complete type to delete it.
BookFormState::~BookFormState() = default;

QString BookFormState::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

void BookFormState::setTitle(const QString& text)
{
    if (text == title_)
        return;
    title_ = text;
    // Typing any text removes the error; emptying the title does not set one.
    if (!title_.isEmpty())
        titleError_.clear();
    emit fieldsChanged();
    titleEdited();
}

// Only this setter calls isbnEdited(). Code that assigns isbn_ directly, such as filling the form
// from a book, starts no reaction.
void BookFormState::setIsbn(const QString& text)
{
    if (text == isbn_)
        return;
    isbn_ = text;
    emit fieldsChanged();
    isbnEdited();
}

// For the fields that need no hook or error handling after a change.
#define VELLUMORA_TEXT_SETTER(name, member)                                                        \
    void BookFormState::name(const QString& text)                                                  \
    {                                                                                              \
        if (text == member)                                                                        \
            return;                                                                                \
        member = text;                                                                             \
        emit fieldsChanged();                                                                      \
    }
VELLUMORA_TEXT_SETTER(setPublisher, publisher_)
VELLUMORA_TEXT_SETTER(setYear, year_)
VELLUMORA_TEXT_SETTER(setSummary, summary_)
VELLUMORA_TEXT_SETTER(setPageCount, pageCount_)
VELLUMORA_TEXT_SETTER(setPrice, price_)
#undef VELLUMORA_TEXT_SETTER

void BookFormState::setOwned(bool owned)
{
    if (owned == owned_)
        return;
    owned_ = owned;
    emit fieldsChanged();
}

void BookFormState::setIsPrivate(bool hidden)
{
    if (hidden == private_)
        return;
    private_ = hidden;
    emit fieldsChanged();
}

QString BookFormState::cleanedIsbn(const QString& text)
{
    QString cleaned;
    // Only ASCII digits and capital X pass. Neither the length nor the position of an X is
    // checked, so callers must do that.
    for (const QChar c : IsbnValidator::clean(text))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('X'))
            cleaned.append(c);
    return cleaned;
}

void BookFormState::toggleFormat(const QString& format)
{
    // removeOne() reports whether the format was there: a chosen one is dropped, an absent one
    // goes to the end of the list.
    if (!digitalFormats_.removeOne(format))
        digitalFormats_.append(format);
    emit fieldsChanged();
}

bool BookFormState::commerceEnabled() const
{
    return settings_.commerceEnabled();
}

bool BookFormState::digitalFormatsEnabled() const
{
    return settings_.digitalFormatsEnabled();
}

bool BookFormState::allowPrivateBooks() const
{
    return settings_.allowPrivateBooks();
}

QString BookFormState::currency() const
{
    return settings_.currency();
}

QString BookFormState::pricePlaceholder() const
{
    return DisplayFormat(settings_.locale()).amount(0.0);
}

} // namespace vellumora
