#pragma once

#include "protocol/records/device_records.h"
#include "ui/devices/sync_review/pending_op_review.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace vellumora {

// One review card's texts, in the interface language: the row in words, what changes, why it
// waits, and the two choices.
struct PendingOpCard
{
    int id = 0;
    QString operation;
    // The operation in the interface language.
    QString operationWord;
    // "green", "blue", "red" or "grey": the badge's colour family.
    QString tone;
    QString typeLabel;
    QString time;
    QString fromText;
    // "ready", "conflict" or "held".
    QString state;
    // The row it would change (or, when this device has none, the row the operation carries).
    QString headline;
    QString subline;
    // Only when the core named no row: the first characters of the raw payload.
    QString payload;
    QString reason;
    QString reasonDetail;
    // [{"label", "here", "incoming"}]: each changed field with this device's value and the
    // incoming one.
    QVariantList changes;
    QString hereLabel;
    QString incomingLabel;
    QString goesWith;
    QString approveLabel;
    QString rejectLabel;
    bool canApprove = true;
    QString accessibleLabel;
};

// The words of the review cards. `counted` gives a key's counted form ("2 copies").
class PendingOpWords
{
public:
    using Translate = std::function<QString(const QString& key)>;
    using Counted = std::function<QString(const QString& key, qint64 count)>;

    PendingOpWords(Translate translate, Counted counted);

    PendingOpCard card(const protocol::CorePendingReviewOp& op) const;

    // Why an operation waits or was not applied; empty when nothing is in the way.
    QString reasonOf(const PendingOpReview& review) const;
    // Why an approval left the operation waiting, as a snack bar says it ("Not applied: …").
    QString notAppliedText(const protocol::CorePendingReviewOp& op) const;
    // An approval of several that applied some: "3 applied, 2 still waiting".
    QString appliedAndStayText(qint64 applied, qint64 stay) const;
    QString typeLabel(const QString& entityType) const;
    QString fieldLabel(const QString& column) const;
    QString valueText(const nlohmann::ordered_json& value) const;
    // "Also removes 2 copies, 1 loan"; empty when nothing goes with it.
    QString goesWithText(const std::vector<std::pair<QString, qint64>>& goesWith) const;

    // The keys these words are looked up by through tables, for the check of the translation
    // files.
    static QStringList translationKeys();
    static QStringList countedKeys();

    // The sending device's name out of the operation's source ("device:Office PC").
    static QString deviceOf(const QString& source);

private:
    QString text(const char* key) const;
    QString counted(const char* key, qint64 count) const;
    // `pattern` with its `placeholder` ("{name}") replaced by `value`.
    static QString fill(const QString& pattern, const char* placeholder, const QString& value);

    Translate translate_;
    Counted counted_;
};

} // namespace vellumora
