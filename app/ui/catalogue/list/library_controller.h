#pragma once

#include "ui/catalogue/list/book_list_controller.h"
#include "ui/collections/list/collection_list_controller.h"
#include "ui/shelves/shelves_screen_controller.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vellumora {

// The library page: its tabs (books, shelves and, with the collections module, collections), the
// search row whose text its book lists share (published 300 ms after the last edit), the add and
// scan buttons, and the link between the selected tab and the location (/books, /shelves,
// /collections). On /shelves?tag=T the shelves tab shows the books of that shelf.
class LibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library page is made by its route")
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(QStringList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(bool isSearchOpen READ isSearchOpen NOTIFY changed)
    Q_PROPERTY(QString searchField READ searchField NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QString shelfTag READ shelfTag CONSTANT)
    Q_PROPERTY(bool showsFloatingButtons READ showsFloatingButtons NOTIFY changed)
    Q_PROPERTY(vellumora::BookListController* booksList READ booksList CONSTANT)
    Q_PROPERTY(vellumora::BookListController* shelfList READ shelfList CONSTANT)
    // The shelves tab; none while the page lists one shelf's books.
    Q_PROPERTY(vellumora::ShelvesScreenController* shelvesTab READ shelvesTab NOTIFY changed)
    // The collections tab; it loads once it is first shown (the module on).
    Q_PROPERTY(
        vellumora::CollectionListController* collectionsTab READ collectionsTab NOTIFY changed)

public:
    static constexpr int kSearchDebounceMs = 300;

    LibraryController(BookListController::Services services, int initialTab,
                      std::optional<QString> shelfTag, std::optional<QString> locationTag,
                      std::optional<QString> locationStatus, QObject* parent = nullptr);
    ~LibraryController() override;

    int currentTab() const { return currentTab_; }
    QStringList tabs() const;
    bool isSearchOpen() const { return searchOpen_; }
    QString searchField() const { return searchField_; }
    QString searchQuery() const { return searchQuery_; }
    QString shelfTag() const { return shelfTag_.value_or(QString()); }
    bool showsFloatingButtons() const;
    BookListController* booksList() { return booksList_.get(); }
    BookListController* shelfList() { return shelfList_.get(); }
    ShelvesScreenController* shelvesTab() { return shelvesTab_; }
    // Takes the tab (a child of this page); the page's refresh reloads it too.
    void setShelvesTab(ShelvesScreenController* tab);
    CollectionListController* collectionsTab() { return collectionsTab_; }
    // Takes the tab (a child of this page): it starts when first shown, the page's refresh
    // reloads it, and its changes make the book lists group again.
    void setCollectionsTab(CollectionListController* tab);

    Q_INVOKABLE void tapTab(int index);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void editSearch(const QString& text);
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void addBook();
    Q_INVOKABLE void scanBook();
    // Every book list of the page and the shelves tab reload (after a book or a shelf was added
    // elsewhere on the page).
    Q_INVOKABLE void refreshBookLists();
    void onResumed();

signals:
    void changed();

private:
    void publishSearch(const QString& text);
    void followSettings();
    void startCollectionsTabIfShown();
    QVariantMap addExtra() const;
    QCoro::Task<void> addBookNow(QVariantMap extra);
    QCoro::Task<void> scanBookNow();

    BookListController::Services s_;
    std::optional<QString> shelfTag_;
    int currentTab_ = 0;
    bool collectionsEnabled_ = false;
    bool searchOpen_ = false;
    QString searchField_;
    QString searchQuery_;
    QTimer searchDebounce_;
    std::unique_ptr<BookListController> booksList_;
    std::unique_ptr<BookListController> shelfList_;
    ShelvesScreenController* shelvesTab_ = nullptr;
    CollectionListController* collectionsTab_ = nullptr;
};

} // namespace vellumora
