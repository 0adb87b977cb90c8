/*
 * Implements the pages and the stacks that hold them. A stack owns its pages, reports changes to
 * views through the list model signals and completes the result of a page it removes. A shell is a
 * page with a stack of its own, whose pages end before the shell does. The first completion wins,
 * so the null given on removal does not replace a value set earlier.
 */
#include "ui/frame/routing/route_page.h"

namespace vellumora {

namespace {

QString displayValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("none");
    switch (value.typeId()) {
    case QMetaType::QString:
        return '"' + value.toString() + '"';
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    // Only the keys are shown, in sorted order: a map with name and id gives {id, name}.
    case QMetaType::QVariantMap: {
        QStringList keys = value.toMap().keys();
        return '{' + keys.join(QStringLiteral(", ")) + '}';
    }
    default:
        return QString::fromLatin1(value.metaType().name());
    }
}

} // namespace

RoutePage::RoutePage(Contents contents, QObject* parent)
    : QObject(parent), contents_(std::move(contents)), result_(std::make_shared<PageResult>())
{
}

RoutePage* RoutePage::makeShell(QObject* parent)
{
    Contents contents;
    contents.screen = QStringLiteral("ScaffoldWithNav");
    contents.source = QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/frame/routing/ShellScreen.qml"));
    auto* page = new RoutePage(std::move(contents), parent);
    page->pages_ = new PageStackModel(page);
    return page;
}

RoutePage::~RoutePage()
{
    // Wakes a caller still waiting when the page is deleted without having been removed from a
    // stack first.
    result_->complete(QVariant());
}

QString RoutePage::argsText() const
{
    QStringList lines;
    for (auto it = contents_.args.cbegin(); it != contents_.args.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + displayValue(it.value());
    return lines.join('\n');
}

void RoutePage::setController(QObject* controller)
{
    // The page becomes the owner, so the controller is deleted with it.
    if (controller)
        controller->setParent(this);
    controller_ = controller;
}

PageStackModel::PageStackModel(QObject* parent) : QAbstractListModel(parent) {}

PageStackModel::~PageStackModel()
{
    qDeleteAll(pages_);
}

int PageStackModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(pages_.size());
}

QVariant PageStackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= pages_.size())
        return {};
    if (role == PageRole)
        return QVariant::fromValue<QObject*>(pages_.at(index.row()));
    if (role == IsTopRole)
        return index.row() == pages_.size() - 1;
    return {};
}

QHash<int, QByteArray> PageStackModel::roleNames() const
{
    return {{PageRole, "page"}, {IsTopRole, "isTop"}};
}

void PageStackModel::push(RoutePage* page)
{
    page->setParent(this);
    beginInsertRows({}, int(pages_.size()), int(pages_.size()));
    pages_.append(page);
    endInsertRows();
    // The page below has lost its top position: after pushing onto two pages, row 1 must report
    // isTop as false.
    if (pages_.size() > 1)
        emit dataChanged(index(int(pages_.size()) - 2), index(int(pages_.size()) - 2), {IsTopRole});
    emit countChanged();
}

void PageStackModel::pop()
{
    if (pages_.isEmpty())
        return;
    const int row = int(pages_.size()) - 1;
    beginRemoveRows({}, row, row);
    // The page leaves the list before its result completes, so code woken by the completion
    // already sees the shortened stack.
    RoutePage* page = pages_.takeLast();
    endRemoveRows();
    if (!pages_.isEmpty())
        emit dataChanged(index(int(pages_.size()) - 1), index(int(pages_.size()) - 1), {IsTopRole});
    if (page->isShell())
        page->pages()->clear();
    page->result()->complete(QVariant());
    // Deleted later because a view or a handler further up the call may still be using the page.
    page->deleteLater();
    emit countChanged();
}

void PageStackModel::clear()
{
    if (pages_.isEmpty())
        return;
    beginResetModel();
    // The list is emptied before any result completes, so a page pushed by woken code joins the
    // new list and does not disturb the loop.
    const QList<RoutePage*> removed = std::exchange(pages_, {});
    endResetModel();
    for (RoutePage* page : removed) {
        // Pages inside a removed shell end now, not when the shell is deleted.
        if (page->isShell())
            page->pages()->clear();
        page->result()->complete(QVariant());
        page->deleteLater();
    }
    emit countChanged();
}

} // namespace vellumora
