/*
 * Holds the shelves chosen in a book form as full paths and runs the picker sheet that changes
 * them. pickShelves() is one coroutine for the sheet's whole life: it loads the shelves, opens the
 * picker, waits for it to close and takes over its result. Either wait may outlast this
 * controller, so a guarded pointer is checked after each before a member is touched.
 */
#include "ui/shelves/hierarchical_tag_selector_controller.h"

#include "data/repositories/tag_repository.h"
#include "ui/shelves/shelf_picker_controller.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>

namespace vellumora {

namespace {
const QString kPathSeparator = QStringLiteral(" > ");
// For display only; the selection keeps " > ", which splitting and matching rely on.
const QString kShownSeparator = QStringLiteral(" \u203A ");
} // namespace

HierarchicalTagSelectorController::HierarchicalTagSelectorController(
    TagRepository& repository, SnackBarHost& snackBars, std::function<bool()> hierarchical,
    QObject* parent)
    : QObject(parent), repository_(repository), snackBars_(snackBars),
      hierarchical_(std::move(hierarchical))
{
}

HierarchicalTagSelectorController::~HierarchicalTagSelectorController()
{
    // As a child the picker would otherwise go in the QObject destructor, after this class's
    // members are gone. Deleting null does nothing.
    delete picker_.data();
}

void HierarchicalTagSelectorController::setSelection(QStringList paths)
{
    selection_ = std::move(paths);
    emit changed();
}

QVariantList HierarchicalTagSelectorController::chips() const
{
    QVariantList chips;
    // The label may be shortened, so "text" carries the full path that removeTag() needs to find
    // the entry.
    for (const QString& path : selection_)
        chips.append(QVariantMap{{QStringLiteral("text"), path},
                                 {QStringLiteral("label"), displayPath(path)},
                                 {QStringLiteral("nested"), path.contains(kPathSeparator)}});
    return chips;
}

QString HierarchicalTagSelectorController::displayPath(const QString& path)
{
    const QStringList parts = path.split(kPathSeparator);
    // From three parts on only the last two are kept: "A > B > C" reads "… › B › C", while "A > B"
    // reads "A › B".
    if (parts.size() < 3)
        return parts.join(kShownSeparator);
    return QStringLiteral("\u2026") + kShownSeparator + parts.at(parts.size() - 2) +
           kShownSeparator + parts.last();
}

void HierarchicalTagSelectorController::removeTag(const QString& path)
{
    if (!selection_.removeOne(path))
        return;
    emit changed();
    emit selectionEdited(selection_);
}

void HierarchicalTagSelectorController::showShelfPicker()
{
    runDetached(pickShelves());
}

QCoro::Task<void> HierarchicalTagSelectorController::pickShelves()
{
    if (picker_)
        co_return;
    QPointer self(this);
    const QList<Tag> tags = co_await repository_.getTags();
    // Checked again because two calls can both pass the first check while their loads run; the
    // later one stops here.
    if (!self || picker_)
        co_return;
    // The form knows paths and the picker ids, so they are matched by full path; a path with no
    // loaded shelf is not preselected.
    QSet<std::int64_t> selected;
    for (const Tag& tag : tags)
        if (selection_.contains(tag.fullPath()))
            selected.insert(tag.id());
    auto* picker = new ShelfPickerController(tags, std::move(selected), repository_, snackBars_,
                                             hierarchical_ ? hierarchical_() : true, this);
    picker_ = picker;
    emit pickerChanged();
    co_await qCoro(picker, &ShelfPickerController::closed);
    // The destructor deletes the picker too, so the local pointer must not be used once the
    // controller is gone.
    if (!self)
        co_return;
    const std::optional<QStringList> result = picker->result();
    // Cleared and announced before the deletion, so the view lets go of the sheet first.
    // deleteLater() is used because this code may be running inside the picker's own closed
    // signal.
    picker_ = nullptr;
    emit pickerChanged();
    picker->deleteLater();
    // No result leaves the selection alone, whereas an empty list is a result and clears it.
    if (!result)
        co_return;
    selection_ = *result;
    emit changed();
    emit selectionEdited(selection_);
}

} // namespace vellumora
