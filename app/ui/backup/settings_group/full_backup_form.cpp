/*
 * Decides whether a typed secret may lock a full backup, and holds its bytes until they are handed
 * over. The view reports each edit through typed(), from which canExport and the problem text are
 * worked out anew on each read. On export, take() checks again and stores the UTF-8 bytes, and
 * takeSecret() then moves them out.
 */
#include "ui/backup/settings_group/full_backup_form.h"

#include <sodium.h>

namespace vellumora {

void wipeSecret(protocol::Bytes& bytes)
{
    // Zeroed before clear(), which only drops the size and leaves the old bytes in memory.
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    bytes.clear();
}

FullBackupForm::FullBackupForm(QObject* parent) : QObject(parent) {}

FullBackupForm::~FullBackupForm()
{
    wipeSecret(secret_);
}

void FullBackupForm::setMode(const QString& mode)
{
    if (mode == mode_ ||
        (mode != QLatin1String("passphrase") && mode != QLatin1String("recovery_code")))
        return;
    mode_ = mode;
    emit changed();
}

void FullBackupForm::setIncludeIdentity(bool include)
{
    if (include == includeIdentity_)
        return;
    includeIdentity_ = include;
    emit changed();
}

void FullBackupForm::typed(int length, bool confirmationMatches)
{
    if (length == length_ && confirmationMatches == matches_)
        return;
    length_ = length;
    matches_ = confirmationMatches;
    emit changed();
}

bool FullBackupForm::canExport() const
{
    // The length is tested as well, because problemKey() is also empty while nothing was typed.
    return length_ > 0 && problemKey().isEmpty();
}

QString FullBackupForm::problemKey() const
{
    if (length_ == 0)
        return {};
    // Length comes before mismatch: 7 units are too short even if both fields agree. A recovery
    // code has no minimum here.
    if (mode_ == QLatin1String("passphrase") && length_ < kMinPassphraseLength)
        return QStringLiteral("backup_secret_too_short");
    if (!matches_)
        return QStringLiteral("backup_secret_mismatch");
    return {};
}

QString FullBackupForm::hintKey() const
{
    return mode_ == QLatin1String("passphrase")
               ? QStringLiteral("backup_unlock_passphrase_hint")
               : QStringLiteral("backup_unlock_recovery_code_hint");
}

bool FullBackupForm::take(const QString& secret)
{
    // Measured again from the secret itself, so the decision does not rest on the last reported
    // length.
    typed(static_cast<int>(secret.size()), matches_);
    if (!canExport())
        return false;
    wipeSecret(secret_);
    const QByteArray utf8 = secret.toUtf8();
    secret_.assign(utf8.begin(), utf8.end());
    sodium_memzero(const_cast<char*>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
    return true;
}

protocol::Bytes FullBackupForm::takeSecret()
{
    protocol::Bytes out = std::move(secret_);
    secret_.clear();
    // The caller now owns the only stored copy and has to wipe it.
    return out;
}

} // namespace vellumora
