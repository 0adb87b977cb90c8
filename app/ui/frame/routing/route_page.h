#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vellumora {

class PageStackModel;

// The completion of a pushed page: pop() gives it the page's result, any other removal null.
class PageResult : public QObject
{
    Q_OBJECT

public:
    bool done = false;
    QVariant value;

    void complete(const QVariant& result)
    {
        if (done)
            return;
        done = true;
        value = result;
        emit completed();
    }

signals:
    void completed();
};

// One page of a stack: a routed screen (or a page pushed without a route), or the navigation
// shell holding its own stack of pages.
class RoutePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the router")
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString screen READ screen CONSTANT)
    Q_PROPERTY(QVariantMap args READ args CONSTANT)
    Q_PROPERTY(QString argsText READ argsText CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QObject* controller READ controller CONSTANT)
    Q_PROPERTY(QString buildError READ buildError CONSTANT)
    Q_PROPERTY(bool noTransition READ noTransition CONSTANT)
    Q_PROPERTY(bool isShell READ isShell CONSTANT)
    Q_PROPERTY(vellumora::PageStackModel* pages READ pages CONSTANT)
    // The router that made the page (an AppRouter), for views that navigate.
    Q_PROPERTY(QObject* router READ router CONSTANT)

public:
    struct Contents
    {
        QString location;
        QString screen;
        QVariantMap args;
        QUrl source;
        QString buildError;
        bool noTransition = false;
        bool inShell = false;
        QVariant extra; // kept for the refresh of this location
    };

    explicit RoutePage(Contents contents, QObject* parent = nullptr);
    // The shell page, holding the pages shown inside the navigation shell.
    static RoutePage* makeShell(QObject* parent);
    ~RoutePage() override;

    const QString& location() const { return contents_.location; }
    const QString& screen() const { return contents_.screen; }
    const QVariantMap& args() const { return contents_.args; }
    // The arguments as "key: value" lines, for pages that show them.
    QString argsText() const;
    const QUrl& source() const { return contents_.source; }
    QObject* controller() const { return controller_; }
    void setController(QObject* controller);
    const QString& buildError() const { return contents_.buildError; }
    bool noTransition() const { return contents_.noTransition; }
    bool inShell() const { return contents_.inShell; }
    const QVariant& extra() const { return contents_.extra; }
    bool isShell() const { return pages_ != nullptr; }
    PageStackModel* pages() const { return pages_; }
    QObject* router() const { return router_; }
    void setRouter(QObject* router) { router_ = router; }

    // The page's completion; it outlives the page for the caller that awaits it.
    std::shared_ptr<PageResult> result() const { return result_; }

private:
    Contents contents_;
    QPointer<QObject> controller_;
    PageStackModel* pages_ = nullptr;
    QPointer<QObject> router_;
    std::shared_ptr<PageResult> result_;
};

// A stack of pages for a QML page stack; the last row is the page on top. The model owns its
// pages; removed pages complete their result with null unless it was completed before.
class PageStackModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Stacks are made by the router")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { PageRole = Qt::UserRole + 1, IsTopRole };

    explicit PageStackModel(QObject* parent = nullptr);
    ~PageStackModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(pages_.size()); }
    RoutePage* top() const { return pages_.isEmpty() ? nullptr : pages_.last(); }
    RoutePage* at(int i) const { return pages_.at(i); }
    Q_INVOKABLE QObject* pageAt(int i) const { return pages_.value(i); }

    void push(RoutePage* page);
    // Removes the top page and deletes it later.
    void pop();
    void clear();

signals:
    void countChanged();

private:
    QList<RoutePage*> pages_;
};

} // namespace vellumora
