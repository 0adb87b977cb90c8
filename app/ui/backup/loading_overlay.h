#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The modal spinner over the whole window while an action works. One slot: showing it while it
// shows, or hiding it while hidden, does nothing, so opens and closes pair up one to one. A wait
// that lasts has a way out: the veil offers to stop waiting, which hides it; `stopKey` names that
// button, "cancel" where the action then drops its outcome, "loading_continue_in_background"
// where the work goes on and reports when it ends.
class LoadingOverlay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its action class")
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString stopKey READ stopKey NOTIFY changed)

public:
    using QObject::QObject;

    bool showing() const { return showing_; }
    const QString& stopKey() const { return stopKey_; }
    // Answers the run's number: hide(run) ends only that run, stopped(run) tells whether the
    // user stopped waiting for it.
    quint64 show(QString stopKey = QStringLiteral("loading_continue_in_background"));
    void hide();
    void hide(quint64 run);
    bool stopped(quint64 run) const { return run == stoppedRun_; }

    Q_INVOKABLE void stopWaiting();

signals:
    void changed();

private:
    bool showing_ = false;
    QString stopKey_;
    quint64 run_ = 0;
    quint64 stoppedRun_ = 0;
};

} // namespace vellumora
