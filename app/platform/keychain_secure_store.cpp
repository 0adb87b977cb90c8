#include "platform/keychain_secure_store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

#include <qt6keychain/keychain.h>

namespace vellumora {

namespace {

struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <class JobT> using JobPtr = std::unique_ptr<JobT, DeleteLater>;

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

// Runs one job and sorts its outcome. A missing backend always means the store is out of reach;
// an unspecified error means the same only while the store has never answered in this run
// (that is how a missing keyring daemon shows on Linux). Every other error is the caller's.
QCoro::Task<KeychainSecureStore::Outcome> KeychainSecureStore::run(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    bool finished = false;
    const auto connection =
        QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished) {
        co_await qCoro(job, &QKeychain::Job::finished);
    }
    QObject::disconnect(connection);

    const QKeychain::Error error = job->error();
    switch (error) {
    case QKeychain::NoError:
        reached_ = true;
        co_return Outcome::Done;
    case QKeychain::EntryNotFound:
        reached_ = true;
        co_return Outcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        break;
    case QKeychain::OtherError:
        if (!reached_) {
            break;
        }
        [[fallthrough]];
    default:
        throw SecureStoreError("Secure storage error: " + job->errorString().toStdString());
    }

    if (!fallback_) {
        qDebug().noquote() << QStringLiteral(
                                  "SecureStore: OS credential store unavailable (%1); secrets "
                                  "are kept in memory for this run")
                                  .arg(job->errorString());
        fallback_ = std::make_unique<InMemorySecureStore>();
    }
    co_return Outcome::Unreachable;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (fallback_) {
        co_return co_await fallback_->read(std::move(key));
    }
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    job->setKey(key);
    const Outcome outcome = co_await run(job.get());
    switch (outcome) {
    case Outcome::Done:
        co_return job->textData();
    case Outcome::NotFound:
        co_return std::nullopt;
    case Outcome::Unreachable:
        break;
    }
    co_return co_await fallback_->read(std::move(key));
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    if (fallback_) {
        co_await fallback_->write(std::move(key), std::move(value));
        co_return;
    }
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setKey(key);
    job->setTextData(value);
    const Outcome outcome = co_await run(job.get());
    if (outcome == Outcome::Unreachable) {
        co_await fallback_->write(std::move(key), std::move(value));
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    if (fallback_) {
        co_await fallback_->remove(std::move(key));
        co_return;
    }
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setKey(key);
    const Outcome outcome = co_await run(job.get());
    if (outcome == Outcome::Unreachable) {
        co_await fallback_->remove(std::move(key));
    }
}

} // namespace vellumora
