#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The modal bottom sheets that code outside any view opens over the current page (an invite from
// the quick actions, for example). One sheet at a time, and a new one replaces it; a sheet may
// open one more over itself (the archive sheet's activation sheet), which closes before or with
// it. The host owns each sheet's controller until the sheet closes. The window's sheet layer
// shows them.
class SheetHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sheet host is made by the application state")
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(QObject* controller READ controller NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QUrl overSource READ overSource NOTIFY changed)
    Q_PROPERTY(QObject* overController READ overController NOTIFY changed)
    Q_PROPERTY(int overSerial READ overSerial NOTIFY changed)
    Q_PROPERTY(bool showingOver READ showingOver NOTIFY changed)

public:
    explicit SheetHost(QObject* parent = nullptr);
    ~SheetHost() override;

    // Opens `source` (a QML sheet body) with `controller`, which the host takes over, in place of
    // whatever shows. Answers the sheet's serial (what closed() takes).
    int show(QUrl source, QObject* controller);
    // Opens a sheet over the one showing (replacing an earlier one there), or as show() does when
    // none shows.
    int showOver(QUrl source, QObject* controller);
    bool showing() const { return !base_.source.isEmpty(); }
    bool showingOver() const { return !over_.source.isEmpty(); }

    const QUrl& source() const { return base_.source; }
    QObject* controller() const { return base_.controller; }
    int serial() const { return base_.serial; }
    const QUrl& overSource() const { return over_.source; }
    QObject* overController() const { return over_.controller; }
    int overSerial() const { return over_.serial; }

    // The sheet of that serial closed (the layer reports it, or its controller closes it): its
    // controller goes, and with the lower sheet the one over it. Other serials are left alone.
    Q_INVOKABLE void closed(int serial);
    // Closes every sheet showing (the page under them went away).
    void dismiss();

signals:
    void changed();

private:
    struct Entry
    {
        QUrl source;
        QPointer<QObject> controller;
        int serial = 0;
    };
    int place(Entry& entry, QUrl source, QObject* controller);
    static void drop(Entry& entry);

    Entry base_;
    Entry over_;
    int nextSerial_ = 0;
};

} // namespace vellumora
