#pragma once

#include <QAbstractListModel>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

class CelebrationOverlay;

// A layer of celebration overlays, shown by an `OverlayLayer` view over a stack of pages or over
// the whole window. Every new entry goes on top of those it holds; an entry leaves when its
// overlay finished. When the view goes (its window or page stack is torn down) the layer drops
// every entry at once and says so.
class OverlayHost : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { OverlayRole = Qt::UserRole + 1, ViewRole };

    explicit OverlayHost(QObject* parent = nullptr);
    ~OverlayHost() override;

    // Takes the overlay over, puts it on top and starts it.
    void insert(CelebrationOverlay* overlay);
    int count() const { return int(entries_.size()); }
    CelebrationOverlay* at(int row) const { return entries_.at(std::size_t(row)); }
    bool mounted() const { return mounted_; }
    // The layer's logical size while a view shows it (empty before).
    QSizeF size() const { return size_; }

    // The view tells the host it shows it, its size, and that it goes.
    Q_INVOKABLE void mount();
    Q_INVOKABLE void setViewSize(double width, double height);
    Q_INVOKABLE void unmount();

    // Drops every entry at once, as when the view goes.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void mountedChanged();
    void countChanged();
    // The view went: pending celebrations aimed at this layer are dropped.
    void unmounted();

private:
    void remove(CelebrationOverlay* overlay);

    std::vector<CelebrationOverlay*> entries_;
    QSizeF size_;
    int mounts_ = 0;
    bool mounted_ = false;
};

} // namespace vellumora
