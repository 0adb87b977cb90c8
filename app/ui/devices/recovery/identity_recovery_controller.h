#pragma once

#include "protocol/records/device_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class ViewPrompts;

// One device or peer library that has to pair again after the identity was made anew.
struct IdentityRepairTarget
{
    QString name;
    bool linkedDevice = false;
    bool operator==(const IdentityRepairTarget&) const = default;
};

// The dialog over an end-to-end identity that cannot be decrypted: retry loading it, or, once
// confirmed, make a new one (the old one is archived by the core) and list the linked devices and
// peers that must pair again. It closes only through one of its ways out, each closing with true.
class IdentityRecoveryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // "initial", "success" (no one to pair again) or "repair".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString repairTitle READ repairTitle NOTIFY changed)
    // [{name, linkedDevice}]
    Q_PROPERTY(QVariantList targets READ targetList NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/view_prompts.h")

public:
    struct Deps
    {
        QString libraryUuid;
        std::function<QCoro::Task<void>(QString uuid)> initIdentity;
        std::function<QCoro::Task<void>(QString uuid)> regenerate;
        std::function<QCoro::Task<std::vector<protocol::CoreLinkedDevice>>()> linkedDevices;
        // The peer list reply: its status and body.
        std::function<QCoro::Task<std::pair<int, nlohmann::ordered_json>>()> peers;
        // After a regeneration: the new public keys go to the hub directory.
        std::function<void()> publishKeys;
        std::function<QString(const QString&)> translate;
        std::function<void(bool)> close;
        std::function<void(QString)> go;
    };

    explicit IdentityRecoveryController(Deps deps, QObject* parent = nullptr);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void regenerate();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void goToNetwork();

    QCoro::Task<void> retryIdentity();
    QCoro::Task<void> askRegenerate();

    // Whether a core error says the stored identity cannot be decrypted.
    static bool isIdentityDecryptFailure(const QString& error);
    // The linked devices in the core's order, then the peers that exchanged keys, in the order
    // of the peer list; blank names are left out.
    static std::vector<IdentityRepairTarget>
    repairTargets(const std::vector<protocol::CoreLinkedDevice>& devices,
                  const std::optional<std::pair<int, nlohmann::ordered_json>>& peers);

    QString view() const;
    bool busy() const { return busy_; }
    const QString& error() const { return error_; }
    QString repairTitle() const;
    QVariantList targetList() const;
    const std::vector<IdentityRepairTarget>& targets() const { return targets_; }
    ViewPrompts* prompts() const { return prompts_; }
    bool closed() const { return closed_; }

signals:
    void changed();

private:
    QString text(const char* key) const;
    QCoro::Task<std::vector<IdentityRepairTarget>> loadTargets();
    void closeWith(bool value);

    Deps deps_;
    ViewPrompts* prompts_;
    bool busy_ = false;
    bool done_ = false;
    bool closed_ = false;
    QString error_;
    std::vector<IdentityRepairTarget> targets_;
};

} // namespace vellumora
