#pragma once

#include "protocol/codec.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The full-backup dialog's state: which secret locks the archive, whether the identity goes in,
// and whether the secret typed twice may be used. The view reports the length of what was typed
// and whether both fields agree; the secret itself crosses once, on export, into one buffer that
// is zero-filled when the form goes or hands it over.
class FullBackupForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the backup actions")
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool includeIdentity READ includeIdentity WRITE setIncludeIdentity NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    // Why export is refused, as a text key ("" when it is not, or nothing was typed yet).
    Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY changed)

public:
    // A passphrase shorter than this is refused: the archive is only as strong as its secret.
    static constexpr int kMinPassphraseLength = 8;

    explicit FullBackupForm(QObject* parent = nullptr);
    ~FullBackupForm() override;

    const QString& mode() const { return mode_; }
    void setMode(const QString& mode);
    bool includeIdentity() const { return includeIdentity_; }
    void setIncludeIdentity(bool include);
    bool canExport() const;
    QString problemKey() const;
    QString hintKey() const;

    // What was typed: its length in UTF-16 units and whether the confirmation is the same text.
    Q_INVOKABLE void typed(int length, bool confirmationMatches);
    // Takes the secret when export is allowed; false (nothing kept) otherwise.
    Q_INVOKABLE bool take(const QString& secret);

    bool hasSecret() const { return !secret_.empty(); }
    // Hands the secret's UTF-8 bytes over; the form keeps none.
    protocol::Bytes takeSecret();

signals:
    void changed();

private:
    QString mode_ = QStringLiteral("passphrase");
    bool includeIdentity_ = false;
    int length_ = 0;
    bool matches_ = true;
    protocol::Bytes secret_;
};

// Zero-fills a secret buffer and empties it.
void wipeSecret(protocol::Bytes& bytes);

} // namespace vellumora
