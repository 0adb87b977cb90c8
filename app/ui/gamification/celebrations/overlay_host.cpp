/*
 * Keeps the running overlays of one layer as a flat list model whose last row is the topmost. An
 * inserted overlay belongs to the host until its finished signal, a clear or the host's
 * destruction removes it. Views are counted, and when the last one goes the list is emptied before
 * the signals tell others.
 */
#include "overlay_host.h"

#include "ui/gamification/overlays/celebration_overlay.h"

#include <algorithm>

namespace vellumora {

OverlayHost::OverlayHost(QObject* parent) : QAbstractListModel(parent) {}

OverlayHost::~OverlayHost()
{
    // Deleting a child also takes it off its parent's list, so the QObject destructor does not
    // meet it again.
    for (CelebrationOverlay* overlay : entries_)
        delete overlay;
}

void OverlayHost::insert(CelebrationOverlay* overlay)
{
    overlay->setParent(this);
    const int row = count();
    beginInsertRows({}, row, row);
    entries_.push_back(overlay);
    endInsertRows();
    // Connected before start, so that an overlay finishing during start is still removed.
    connect(overlay, &CelebrationOverlay::finished, this, [this, overlay] { remove(overlay); });
    overlay->start();
    emit countChanged();
}

void OverlayHost::remove(CelebrationOverlay* overlay)
{
    // An overlay no longer held is ignored, which makes a repeated finished signal harmless.
    const auto it = std::find(entries_.begin(), entries_.end(), overlay);
    if (it == entries_.end())
        return;
    const int row = int(it - entries_.begin());
    beginRemoveRows({}, row, row);
    entries_.erase(it);
    endRemoveRows();
    // Its own signal is on the stack.
    overlay->deleteLater();
    emit countChanged();
}

void OverlayHost::clear()
{
    if (entries_.empty())
        return;
    beginResetModel();
    std::vector<CelebrationOverlay*> gone;
    gone.swap(entries_);
    endResetModel();
    for (CelebrationOverlay* overlay : gone) {
        // Without this, a finished signal sent before the deferred deletion would still reach
        // remove.
        disconnect(overlay, nullptr, this, nullptr);
        overlay->deleteLater();
    }
    emit countChanged();
}

void OverlayHost::mount()
{
    if (++mounts_ == 1) {
        mounted_ = true;
        emit mountedChanged();
    }
}

void OverlayHost::setViewSize(double width, double height)
{
    size_ = QSizeF(width, height);
}

void OverlayHost::unmount()
{
    // With two mounts the first unmount only lowers the count to 1; a surplus unmount at 0 does
    // nothing.
    if (mounts_ == 0 || --mounts_ > 0)
        return;
    mounted_ = false;
    clear();
    emit mountedChanged();
    emit unmounted();
}

int OverlayHost::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant OverlayHost::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    CelebrationOverlay* overlay = at(index.row());
    if (role == OverlayRole)
        return QVariant::fromValue(static_cast<QObject*>(overlay));
    if (role == ViewRole)
        return overlay->view();
    return {};
}

QHash<int, QByteArray> OverlayHost::roleNames() const
{
    return {{OverlayRole, "overlay"}, {ViewRole, "view"}};
}

} // namespace vellumora
