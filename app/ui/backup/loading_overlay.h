#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The modal spinner over the whole window while an action works. One slot: showing it while it
// shows, or hiding it while hidden, does nothing, so opens and closes pair up one to one.
class LoadingOverlay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its action class")
    Q_PROPERTY(bool showing READ showing NOTIFY changed)

public:
    using QObject::QObject;

    bool showing() const { return showing_; }
    void show();
    void hide();

signals:
    void changed();

private:
    bool showing_ = false;
};

} // namespace vellumora
