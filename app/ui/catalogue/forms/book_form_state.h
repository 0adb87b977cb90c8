#pragma once

#include "models/collections/collection.h"
#include "ui/catalogue/forms/author_field_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/collections/list/collection_selector_controller.h"
#include "ui/shelves/hierarchical_tag_selector_controller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vellumora {

class CollectionRepository;
class ImageFilePicker;
class SnackBarHost;
class TagRepository;
class ThemeProvider;

// What the add and the edit form hold alike: the text fields of a book, its owned and private
// flags, formats, status, cover, the author chips, the shelf selector, the prompts the view
// answers, and the settings that decide which sections show. Each form adds its own loading,
// look-up and save.
class BookFormState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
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
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY fieldsChanged)
    // Keys of the fields ("title", "publisher", "year", "summary", "author") the last look-up
    // filled in, drawn highlighted for a moment.
    Q_PROPERTY(QStringList autoFilledFields READ autoFilledFields NOTIFY fieldsChanged)
    Q_PROPERTY(bool fetchingDetails READ fetchingDetails NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(bool commerceEnabled READ commerceEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool digitalFormatsEnabled READ digitalFormatsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool allowPrivateBooks READ allowPrivateBooks NOTIFY settingsChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY settingsChanged)
    Q_PROPERTY(vellumora::AuthorFieldController* authorField READ authorField CONSTANT)
    Q_PROPERTY(vellumora::HierarchicalTagSelectorController* shelves READ shelves CONSTANT)
    Q_PROPERTY(
        vellumora::CollectionSelectorController* collections READ collectionSelector CONSTANT)
    // The questions and file dialogs the form asks its view for.
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    BookFormState(const ThemeProvider& settings, TagRepository& tags,
                  CollectionRepository& collections, SnackBarHost& snackBars,
                  QObject* parent = nullptr);
    ~BookFormState() override;

    const QString& title() const { return title_; }
    void setTitle(const QString& text);
    const QString& titleError() const { return titleError_; }
    const QString& isbn() const { return isbn_; }
    // Each form reacts to a changed ISBN through isbnEdited().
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
    const QString& coverAddress() const { return coverAddress_; }
    const QStringList& autoFilledFields() const { return autoFilledFields_; }
    const QList<Collection>& selectedCollections() const { return selectedCollections_; }
    bool fetchingDetails() const { return fetchingDetails_ > 0; }
    bool saving() const { return saving_; }
    virtual bool canSave() const { return !fetchingDetails(); }
    bool commerceEnabled() const;
    bool digitalFormatsEnabled() const;
    bool allowPrivateBooks() const;
    QString currency() const;
    AuthorFieldController* authorField() const { return authors_; }
    HierarchicalTagSelectorController* shelves() const { return shelves_; }
    CollectionSelectorController* collectionSelector() const { return collectionSelector_; }
    ViewPrompts* prompts() const { return prompts_; }

    // The ISBN reduced to what a look-up takes: digits and capital X.
    static QString cleanedIsbn(const QString& text);

    Q_INVOKABLE void toggleFormat(const QString& format);

signals:
    void fieldsChanged();
    void busyChanged();
    void settingsChanged();

protected:
    // Called after the ISBN field's text changed.
    virtual void isbnEdited() {}
    // Called after the title field's text changed.
    virtual void titleEdited() {}
    // Called after the user changed the collections.
    virtual void collectionsEdited() {}
    // The text of a translation key in the current language.
    QString text(const char* key) const;

    const ThemeProvider& settings_;
    AuthorFieldController* authors_;
    HierarchicalTagSelectorController* shelves_;
    CollectionSelectorController* collectionSelector_;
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
    QStringList digitalFormats_;
    QStringList autoFilledFields_;
    QList<Collection> selectedCollections_;
    bool owned_ = true;
    bool private_ = false;
    bool saving_ = false;
    // Look-ups running.
    int fetchingDetails_ = 0;
};

} // namespace vellumora
