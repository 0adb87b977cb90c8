#include "platform/secure_store/keychain_secure_store.h"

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

// Runs one job and sorts its outcome. Every error, an unreachable store included, goes to the
// caller: keeping secrets in memory instead would hand out a new library identity or forget the
// lock password at the next start without anybody noticing.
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

    switch (job->error()) {
    case QKeychain::NoError:
        co_return Outcome::Done;
    case QKeychain::EntryNotFound:
        co_return Outcome::NotFound;
    default:
        throw SecureStoreError("Secure storage error: " + job->errorString().toStdString());
    }
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    job->setKey(key);
    const Outcome outcome = co_await run(job.get());
    if (outcome == Outcome::NotFound)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setKey(key);
    co_await run(job.get());
}

} // namespace vellumora
