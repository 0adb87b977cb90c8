#pragma once

#include <QObject>

#include <chrono>
#include <optional>

class QNetworkReply;
class QTimer;

namespace vellumora {

// Whether `reply` may still be aborted: it has neither ended nor failed. A failed reply ends by
// itself a moment later; aborted in between, it would report a second error, which the network
// module refuses with a warning ("this method must only be called once").
bool abortable(const QNetworkReply& reply);

// Keeps one network reply within a size and a time, whoever reads it: once its body would pass
// `maxBytes` (as announced or as it arrives) or once `deadline` has passed since the start, however
// lively the other side is, the reply is aborted and why is kept. What came of the body is then
// the reader's to drop; a reply that failed before either is left to end with its own error. A
// child of the reply: it goes with it.
class ReplyBounds : public QObject
{
    Q_OBJECT

public:
    ReplyBounds(QNetworkReply* reply, std::optional<qint64> maxBytes,
                std::optional<std::chrono::milliseconds> deadline);

    bool tooLarge() const { return tooLarge_; }
    bool late() const { return late_; }
    bool cut() const { return tooLarge_ || late_; }

private:
    void check(qint64 received, qint64 announced);

    QNetworkReply* reply_;
    std::optional<qint64> maxBytes_;
    QTimer* deadline_ = nullptr;
    bool tooLarge_ = false;
    bool late_ = false;
};

} // namespace vellumora
