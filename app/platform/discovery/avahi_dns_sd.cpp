/*
 * Announces and browses services by wrapping Avahi's callback interface in coroutines and Qt
 * timers. AvahiDnsSd opens the client on demand; a registration keeps an entry group and waits for
 * its final state, a browser starts a resolver for each service reported to it, and both enter
 * themselves in the backend's sets. Through those sets a lost client or a closing backend makes
 * them drop their Avahi pointers before the client frees the objects behind them.
 */
#include "platform/discovery/avahi_dns_sd.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace vellumora {

namespace {

using namespace std::chrono_literals;

// Probing a name on the network takes about a second; a daemon that says nothing for this long is
// not going to.
constexpr auto kAnnounceTimeout = 10s;
// A DNS label holds at most 63 bytes.
constexpr int kMaxNameBytes = 63;
constexpr int kMaxRenames = 50;

QString errorText(int error)
{
    return QString::fromUtf8(avahi_strerror(error));
}

// A null client is an expected input, as clientFailed() clears client_ while registrations and
// browsers may still want an error text.
QString clientError(AvahiClient* client)
{
    return client ? errorText(avahi_client_errno(client))
                  : QStringLiteral("Daemon connection lost");
}

// The name with a conflict number, shortened so that the whole still fits one DNS label.
QString numberedName(const QString& base, int number)
{
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    QString name = base;
    // The limit counts UTF-8 bytes while chop counts UTF-16 units, so the size is measured again
    // after each cut. With 70 ASCII letters and number 2 the suffix " (2)" takes 4 bytes, and 11
    // letters go to leave 59 + 4 = 63. A surrogate pair goes as a whole, since half of one is not
    // valid text.
    while (!name.isEmpty() && (name + suffix).toUtf8().size() > kMaxNameBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name + suffix;
}

// The caller owns the returned list and must free it; without attributes it is null, which Avahi
// takes as an empty list.
AvahiStringList* toTxt(const QList<QPair<QString, QByteArray>>& attributes)
{
    AvahiStringList* list = nullptr;
    // Adding puts an item in front: going backwards keeps the given order.
    for (auto it = attributes.crbegin(); it != attributes.crend(); ++it)
        list = avahi_string_list_add_pair_arbitrary(
            list, it->first.toUtf8().constData(),
            reinterpret_cast<const uint8_t*>(it->second.constData()),
            static_cast<size_t>(it->second.size()));
    return list;
}

QList<QPair<QString, QByteArray>> fromTxt(AvahiStringList* txt)
{
    QList<QPair<QString, QByteArray>> attributes;
    for (auto* item = txt; item; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) < 0)
            continue;
        // An entry without "=" has a null value and becomes a null QByteArray, which still differs
        // from the empty value of "key=".
        attributes.append({QString::fromUtf8(key),
                           value ? QByteArray(value, static_cast<qsizetype>(size)) : QByteArray()});
        avahi_free(key);
        avahi_free(value);
    }
    return attributes;
}

} // namespace

// One announced service, held in an Avahi entry group. group_ is null before start(), after
// release() and once the client is gone; established_ decides whether start() or republishFrom()
// deals with a name conflict.
class AvahiRegistration : public QObject, public DnsSdRegistration
{
    Q_OBJECT

public:
    AvahiRegistration(AvahiDnsSd& owner, DnsSdService service)
        : owner_(&owner), service_(std::move(service)),
          baseName_(service_.name.isEmpty() ? QStringLiteral("My service") : service_.name)
    {
        owner_->registrations_.insert(this);
    }

    ~AvahiRegistration() override
    {
        release();
        if (owner_)
            owner_->registrations_.erase(this);
    }

    QString name() const override { return numberedName(baseName_, number_); }

    QCoro::Task<void> stop() override
    {
        release();
        co_return;
    }

    // Adds and commits the service, taking the next number after each name conflict, until the
    // daemon reports it established.
    QCoro::Task<void> start()
    {
        group_ = avahi_entry_group_new(owner_->client(), &AvahiRegistration::onGroupState, this);
        if (!group_)
            throw DnsSdError("Could not create the announcement: " + clientError(owner_->client_));
        // The registration may be destroyed while this coroutine waits; the guard shows that
        // without touching a member.
        QPointer self{this};
        for (int attempt = 0; attempt < kMaxRenames; ++attempt) {
            // A clash with a service on this same machine is reported here at once, one with
            // another host later as the COLLISION state. Both lead from "My service" to "My
            // service (2)".
            const int added = addService();
            if (added == AVAHI_ERR_COLLISION) {
                ++number_;
                continue;
            }
            if (added < 0)
                throw DnsSdError("Could not add the service: " + errorText(added));
            // Clears the COLLISION left by an earlier attempt; otherwise settled() would be true
            // at once and the old result would be taken for the new one.
            state_ = AVAHI_ENTRY_GROUP_UNCOMMITED;
            if (const int committed = avahi_entry_group_commit(group_); committed < 0)
                throw DnsSdError("Could not announce the service: " + errorText(committed));
            // A state that is already final has sent its signal, and waiting for another would
            // only run into the time-out.
            if (!settled())
                co_await qCoro(this, &AvahiRegistration::stateSettled, kAnnounceTimeout);
            // detach() wakes the wait with a null group_, which tells a lost daemon apart from a
            // final state.
            if (!self || !group_)
                throw DnsSdError("The discovery daemon went away while announcing");
            switch (state_) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                established_ = true;
                co_return;
            case AVAHI_ENTRY_GROUP_COLLISION:
                ++number_;
                continue;
            case AVAHI_ENTRY_GROUP_FAILURE:
                throw DnsSdError("The announcement failed: " + clientError(owner_->client_));
            default:
                throw DnsSdError("The discovery daemon did not confirm the announcement");
            }
        }
        throw DnsSdError("No free name for the service after " + QString::number(kMaxRenames) +
                         " tries");
    }

    // Puts an established announcement back after the daemon withdrew it.
    void announceAgain()
    {
        if (!group_ || !established_)
            return;
        // Posted because the client's state callback is the caller; if the registration is
        // destroyed first, Qt drops the call.
        QTimer::singleShot(0, this, [this] { republishFrom(number_); });
    }

    // The client connection is gone, and the group with it.
    void detach()
    {
        // Only forgotten, because avahi_client_free frees the group; release() must not free it a
        // second time.
        group_ = nullptr;
        emit stateSettled();
    }

    // The backend is going away before this registration.
    void orphan()
    {
        owner_ = nullptr;
        detach();
    }

signals:
    void stateSettled();

private:
    // Runs inside Avahi's callback. Passing states are only stored; a final one is stored and then
    // wakes start(), which reads state_ on resuming. A conflict before established_ is set belongs
    // to start(), which takes the next number itself, so only later ones post republishFrom().
    static void onGroupState(AvahiEntryGroup*, AvahiEntryGroupState state, void* userdata)
    {
        auto* self = static_cast<AvahiRegistration*>(userdata);
        self->state_ = state;
        if (!self->settled())
            return;
        emit self->stateSettled();
        // Another host took the name after it was ours: move on to the next number.
        if (state == AVAHI_ENTRY_GROUP_COLLISION && self->established_)
            QTimer::singleShot(0, self, [self] { self->republishFrom(self->number_ + 1); });
    }

    bool settled() const
    {
        return state_ == AVAHI_ENTRY_GROUP_ESTABLISHED || state_ == AVAHI_ENTRY_GROUP_COLLISION ||
               state_ == AVAHI_ENTRY_GROUP_FAILURE;
    }

    int addService()
    {
        // Empties the group first, so that a new attempt does not add to the entries of the
        // previous one.
        avahi_entry_group_reset(group_);
        AvahiStringList* txt = toTxt(service_.attributes);
        // The null domain and host leave both to the daemon, which uses its own host name;
        // service_.host is not used. Interface and protocol are left open, so the service is
        // announced on all that the daemon serves.
        const int result = avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
            name().toUtf8().constData(), service_.type.toUtf8().constData(), nullptr, nullptr,
            static_cast<uint16_t>(service_.port), txt);
        avahi_string_list_free(txt);
        return result;
    }

    // Announces again under `number`, or the next free one after it.
    void republishFrom(int number)
    {
        // Unlike start(), this neither waits nor throws: once a commit is accepted, the outcome
        // comes through onGroupState(), where a further conflict posts the next number. A conflict
        // on adding is handled in the loop: if 2 is taken, 3 is tried, then 4.
        number_ = number;
        for (int attempt = 0; group_ && attempt < kMaxRenames; ++attempt, ++number_) {
            const int added = addService();
            if (added == AVAHI_ERR_COLLISION)
                continue;
            if (added < 0 || avahi_entry_group_commit(group_) < 0)
                qDebug().noquote()
                    << "mDNS: could not announce again -"
                    << errorText(added < 0 ? added : avahi_client_errno(owner_->client_));
            else
                qDebug().noquote() << "mDNS: announcing again as" << name();
            return;
        }
    }

    void release()
    {
        if (group_) {
            avahi_entry_group_free(group_);
            group_ = nullptr;
        }
    }

    AvahiDnsSd* owner_;
    DnsSdService service_;
    QString baseName_;
    int number_ = 1;
    AvahiEntryGroup* group_ = nullptr;
    AvahiEntryGroupState state_ = AVAHI_ENTRY_GROUP_UNCOMMITED;
    bool established_ = false;
};

// One browse for a service type. resolvers_ holds the look-ups still waiting for an answer, so
// that release() can free them; their callbacks carry a plain pointer to this object.
class AvahiBrowser : public QObject, public DnsSdBrowser
{
    Q_OBJECT

public:
    AvahiBrowser(AvahiDnsSd& owner, QString type, DnsSdBackend::EventHandler onEvent,
                 DnsSdBackend::ErrorHandler onError)
        : owner_(&owner), type_(std::move(type)), onEvent_(std::move(onEvent)),
          onError_(std::move(onError))
    {
        owner_->browsers_.insert(this);
    }

    ~AvahiBrowser() override
    {
        release();
        if (owner_)
            owner_->browsers_.erase(this);
    }

    void start()
    {
        browser_ = avahi_service_browser_new(
            owner_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.toUtf8().constData(),
            nullptr, static_cast<AvahiLookupFlags>(0), &AvahiBrowser::onBrowse, this);
        if (!browser_)
            throw DnsSdError("Could not browse: " + clientError(owner_->client_));
    }

    QCoro::Task<void> stop() override
    {
        release();
        co_return;
    }

    // The client connection is gone, and the browser and resolvers with it.
    void detach(const QString& reason)
    {
        // Forgotten, not freed: the client frees its browsers and resolvers itself.
        browser_ = nullptr;
        resolvers_.clear();
        fail(reason);
    }

    // The backend is going away before this browser.
    void orphan(const QString& reason)
    {
        owner_ = nullptr;
        detach(reason);
    }

private:
    // Events go out on the next turn of the loop, so that a handler may stop this browser
    // without pulling it from under the daemon client's callback.
    void deliver(DnsSdEvent event)
    {
        // failed_ is checked when the event runs, not when it is posted, so an event still queued
        // behind a failure report is dropped.
        QTimer::singleShot(0, this, [this, event = std::move(event)] {
            if (!failed_)
                onEvent_(event);
        });
    }

    void fail(const QString& reason)
    {
        QTimer::singleShot(0, this, [this, reason] {
            if (failed_)
                return;
            // Set before the handler is called; later reports find it and return, so onError_ runs
            // at most once.
            failed_ = true;
            onError_(reason);
        });
    }

    static void onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type,
                         const char* domain, AvahiLookupResultFlags, void* userdata)
    {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            // Found carries just the name and type; host, port and attributes follow in a Resolved
            // event if the resolver started below gets an answer.
            self->deliver(
                {DnsSdEventKind::Found,
                 DnsSdService{QString::fromUtf8(name), QString::fromUtf8(type), {}, 0, {}}});
            auto* resolver = avahi_service_resolver_new(
                self->owner_->client_, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                static_cast<AvahiLookupFlags>(0), &AvahiBrowser::onResolve, self);
            if (resolver)
                self->resolvers_.insert(resolver);
            else
                qDebug().noquote() << "mDNS: could not resolve" << QString::fromUtf8(name) << "-"
                                   << clientError(self->owner_->client_);
            break;
        }
        case AVAHI_BROWSER_REMOVE:
            self->deliver(
                {DnsSdEventKind::Lost,
                 DnsSdService{QString::fromUtf8(name), QString::fromUtf8(type), {}, 0, {}}});
            break;
        case AVAHI_BROWSER_FAILURE:
            self->fail(clientError(self->owner_->client_));
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char*,
                          const char*, const AvahiAddress* address, uint16_t port,
                          AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
    {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        if (event == AVAHI_RESOLVER_FOUND) {
            // Everything is copied out of Avahi's buffers here, because the event runs after this
            // callback has returned.
            DnsSdService service{
                QString::fromUtf8(name), QString::fromUtf8(type), {}, port, fromTxt(txt)};
            if (address) {
                char text[AVAHI_ADDRESS_STR_MAX];
                avahi_address_snprint(text, sizeof text, address);
                service.host = QString::fromLatin1(text);
            }
            self->deliver({DnsSdEventKind::Resolved, std::move(service)});
        } else {
            qDebug().noquote() << "mDNS: could not resolve" << QString::fromUtf8(name) << "-"
                               << clientError(self->owner_->client_);
        }
        // One answer, good or bad, ends the look-up, so later changes of address or attributes are
        // not followed. The resolver leaves the set before it is freed, so release() cannot free
        // it again.
        self->resolvers_.erase(resolver);
        avahi_service_resolver_free(resolver);
    }

    void release()
    {
        for (auto* resolver : resolvers_)
            avahi_service_resolver_free(resolver);
        resolvers_.clear();
        if (browser_) {
            avahi_service_browser_free(browser_);
            browser_ = nullptr;
        }
    }

    AvahiDnsSd* owner_;
    QString type_;
    DnsSdBackend::EventHandler onEvent_;
    DnsSdBackend::ErrorHandler onError_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::set<AvahiServiceResolver*> resolvers_;
    bool failed_ = false;
};

AvahiDnsSd::AvahiDnsSd() = default;

AvahiDnsSd::~AvahiDnsSd()
{
    // A registration still being announced resumes (and fails) inside detach: go through copies.
    for (auto* registration : std::set(registrations_))
        registration->orphan();
    for (auto* browser : std::set(browsers_))
        browser->orphan(QStringLiteral("The discovery service was shut down"));
    // By now no registration or browser keeps an Avahi pointer. poll_ is destroyed after this
    // body, so the client can still hand back its watches and timeouts through it.
    if (client_)
        avahi_client_free(client_);
}

AvahiClient* AvahiDnsSd::client()
{
    if (client_)
        return client_;
    int error = 0;
    // Without flags Avahi fails here when the daemon is not running, rather than waiting for it to
    // appear.
    client_ = avahi_client_new(
        poll_.api(), static_cast<AvahiClientFlags>(0),
        [](AvahiClient* client, AvahiClientState state, void* userdata) {
            auto* self = static_cast<AvahiDnsSd*>(userdata);
            // The first call comes from inside avahi_client_new, before client_ is set.
            if (self->client_ != client)
                return;
            if (state == AVAHI_CLIENT_FAILURE) {
                self->clientFailed(clientError(client));
            } else if (state == AVAHI_CLIENT_S_REGISTERING || state == AVAHI_CLIENT_S_COLLISION) {
                // The daemon is renaming this host: what was announced is withdrawn until it runs
                // again.
                self->hostRenaming_ = true;
            } else if (state == AVAHI_CLIENT_S_RUNNING && self->hostRenaming_) {
                self->hostRenaming_ = false;
                for (auto* registration : self->registrations_)
                    registration->announceAgain();
            }
        },
        this, &error);
    if (!client_)
        throw DnsSdError("The discovery daemon cannot be reached: " + errorText(error));
    return client_;
}

void AvahiDnsSd::clientFailed(const QString& reason)
{
    qDebug().noquote() << "mDNS: lost the discovery daemon -" << reason;
    // A registration still being announced resumes (and may be destroyed) inside detach.
    const auto registrations = registrations_;
    // The copy may hold a registration that was destroyed as a result of an earlier detach(), so
    // each is looked up in the live set first.
    for (auto* registration : registrations)
        if (registrations_.count(registration))
            registration->detach();
    // Browsers only post their report, so no handler runs inside this loop and the set stays
    // unchanged.
    for (auto* browser : browsers_)
        browser->detach(reason);
    // Freed on the next turn: this runs inside the client's own callback.
    QTimer::singleShot(0, [client = client_] { avahi_client_free(client); });
    // The next client() call opens a new connection; the posted call above holds its own copy of
    // the old pointer.
    client_ = nullptr;
}

QCoro::Task<std::unique_ptr<DnsSdRegistration>> AvahiDnsSd::announce(DnsSdService service)
{
    auto registration = std::make_unique<AvahiRegistration>(*this, std::move(service));
    // If this throws, the registration is destroyed on the way out, which frees its group and
    // takes it off the backend's set.
    co_await registration->start();
    co_return registration;
}

QCoro::Task<std::unique_ptr<DnsSdBrowser>> AvahiDnsSd::browse(QString type, EventHandler onEvent,
                                                              ErrorHandler onError)
{
    auto browser = std::make_unique<AvahiBrowser>(*this, std::move(type), std::move(onEvent),
                                                  std::move(onError));
    browser->start();
    co_return browser;
}

} // namespace vellumora

#include "avahi_dns_sd.moc"
