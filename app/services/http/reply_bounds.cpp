/*
 * Aborts a network reply when its body passes a size limit or its time runs out, and remembers
 * which of the two it was. The size is checked when headers arrive and on each progress report,
 * the time by a single-shot timer that stops when the reply finishes.
 */
#include "services/http/reply_bounds.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vellumora {

bool abortable(const QNetworkReply& reply)
{
    return !reply.isFinished() && reply.error() == QNetworkReply::NoError;
}

ReplyBounds::ReplyBounds(QNetworkReply* reply, std::optional<qint64> maxBytes,
                         std::optional<std::chrono::milliseconds> deadline)
    : QObject(reply), reply_(reply), maxBytes_(maxBytes)
{
    if (maxBytes_) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            bool known = false;
            const qint64 announced =
                reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            // An unannounced length becomes -1, which passes any limit from 0 up.
            check(0, known ? announced : -1);
        });
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyBounds::check);
    }
    if (deadline) {
        deadline_ = new QTimer(this);
        deadline_->setSingleShot(true);
        // A deadline: a coarse timer may fire up to 5 % early.
        deadline_->setTimerType(Qt::PreciseTimer);
        connect(deadline_, &QTimer::timeout, this, [this] {
            if (cut() || !abortable(*reply_))
                return;
            late_ = true;
            reply_->abort();
        });
        connect(reply, &QNetworkReply::finished, deadline_, &QTimer::stop);
        deadline_->start(*deadline);
    }
}

void ReplyBounds::check(qint64 received, qint64 announced)
{
    // With a limit of 1000, an announced 5000 aborts before any body has arrived.
    if (cut() || !maxBytes_ || (received <= *maxBytes_ && announced <= *maxBytes_) ||
        !abortable(*reply_))
        return;
    // Set before abort(), which emits finished at once: its listeners may already ask for the
    // reason.
    tooLarge_ = true;
    reply_->abort();
}

} // namespace vellumora
