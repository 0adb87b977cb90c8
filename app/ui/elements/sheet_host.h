#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The modal bottom sheet that code outside any view opens over the current page (an invite from
// the quick actions, for example). One sheet at a time: a new one replaces the one showing. The
// host owns the sheet's controller until the sheet closes. The window's sheet layer shows it.
class SheetHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sheet host is made by the application state")
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(QObject* controller READ controller NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)

public:
    explicit SheetHost(QObject* parent = nullptr);
    ~SheetHost() override;

    // Opens `source` (a QML sheet body) with `controller`, which the host takes over.
    void show(QUrl source, QObject* controller);
    bool showing() const { return !source_.isEmpty(); }

    const QUrl& source() const { return source_; }
    QObject* controller() const { return controller_; }
    int serial() const { return serial_; }

    // The layer reports the sheet closed; its controller goes. A later sheet is left alone.
    Q_INVOKABLE void closed(int serial);
    // Closes the sheet showing, if any (the page under it went away).
    void dismiss();

signals:
    void changed();

private:
    QUrl source_;
    QPointer<QObject> controller_;
    int serial_ = 0;
};

} // namespace vellumora
