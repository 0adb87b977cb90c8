#include "core/devices/sync/sync_review.h"

#include "core/devices/sync/operation_applier.h"
#include "core/devices/sync/sync_decisions.h"
#include "core/devices/sync/sync_inbox.h"

namespace vellumora::core::devices {

namespace {

constexpr int kApprovalPasses = 4;

enum class ApprovalOutcome {
    applied,
    stays,    // held or a conflict left to its own approval
    tryAgain, // it may apply once another did (a shelf before its parent shelf)
};

class Approving
{
public:
    Approving(SQLite::Database& db, bool conflicts)
        : db_(db), conflicts_(conflicts), tables_(SyncedTables::load(db)), rows_(db, tables_),
          inbox_(db), applier_(db, tables_, rows_), decisions_(db, rows_)
    {
    }

    ApprovalOutcome approve(const InboxEntry& entry)
    {
        if (entry.holdReason)
            return ApprovalOutcome::stays;
        auto read = CarriedOperation::read(tables_, entry.operation.entityType,
                                           entry.operation.operation, entry.operation.payload);
        const auto* op = std::get_if<CarriedOperation>(&read);
        if (!op)
            return ApprovalOutcome::stays;
        const auto check = OperationCheck::of(rows_, tables_, *op);
        if (check.state == ReviewState::held)
            return ApprovalOutcome::tryAgain;
        if (check.state == ReviewState::conflict && !conflicts_)
            return ApprovalOutcome::stays;
        db_.exec("SAVEPOINT apply_operation");
        try {
            // What the user's choice changes besides the operation goes to every linked device,
            // the sender's included: the rows brought back, the shelf moved out of the way.
            inbox_.setOrigin(std::nullopt);
            const auto code = check.reason ? check.reason->code : std::string();
            if (code == hold::goneHere || code == hold::rejectedHere)
                applier_.bringBackWhatItNeeds(*op);
            if (code == hold::shelfCycle)
                applier_.makeWayFor(*op, check);
            if (code == hold::shelfSibling)
                applier_.renameSiblingFor(*op, check);
            inbox_.setOrigin(entry.deviceId);
            if (code == hold::shelfSibling)
                applier_.applyBesideSibling(*op, check);
            else if (!check.noOp)
                applier_.apply(*op, check);
            if (check.state == ReviewState::conflict && entry.deviceId)
                decisions_.decided(*entry.deviceId, *op, true);
            inbox_.drop(entry.id);
            db_.exec("RELEASE apply_operation");
            return ApprovalOutcome::applied;
        } catch (const std::exception& e) {
            const bool held = dynamic_cast<const HeldOperation*>(&e) != nullptr;
            const std::string reason = e.what();
            db_.exec("ROLLBACK TO apply_operation");
            db_.exec("RELEASE apply_operation");
            if (!held)
                inbox_.keepWithError(entry.id, reason);
            return ApprovalOutcome::tryAgain;
        }
    }

    // The decision on a conflict goes back to where it came from; anything else just goes. A row
    // rejected that is not here is kept as it came, for what the device sends later about it.
    void reject(const InboxEntry& entry)
    {
        if (!entry.holdReason && entry.deviceId) {
            auto read = CarriedOperation::read(tables_, entry.operation.entityType,
                                               entry.operation.operation, entry.operation.payload);
            if (const auto* op = std::get_if<CarriedOperation>(&read)) {
                const auto check = OperationCheck::of(rows_, tables_, *op);
                if (check.state == ReviewState::conflict)
                    decisions_.decided(*entry.deviceId, *op, false);
                else if (op->operation == "INSERT" && !check.local)
                    rows_.rejected(*op);
            }
        }
        inbox_.drop(entry.id);
    }

    SyncInbox& inbox() { return inbox_; }

private:
    SQLite::Database& db_;
    bool conflicts_;
    SyncedTables tables_;
    LocalRows rows_;
    SyncInbox inbox_;
    OperationApplier applier_;
    SyncDecisions decisions_;
};

} // namespace

std::uint32_t SyncReview::approve(const std::vector<std::int32_t>& ids)
{
    return approveSome(ids);
}

std::uint32_t SyncReview::approveAll()
{
    return approveSome(std::nullopt);
}

std::uint32_t SyncReview::approveSome(const std::optional<std::vector<std::int32_t>>& ids)
{
    return db_.write([&](SQLite::Database& db) {
        Approving approving(db, ids.has_value());
        std::uint32_t applied = 0;
        auto remaining = approving.inbox().entries(ids);
        // An operation may come before the one it depends on (a shelf before its parent shelf):
        // what could not apply is tried again while a pass still applies something.
        for (int pass = 0; pass < kApprovalPasses && !remaining.empty(); ++pass) {
            std::vector<InboxEntry> again;
            const auto before = applied;
            for (auto& entry : remaining) {
                const auto outcome = approving.approve(entry);
                if (outcome == ApprovalOutcome::applied)
                    ++applied;
                else if (outcome == ApprovalOutcome::tryAgain)
                    again.push_back(std::move(entry));
            }
            const bool progress = applied > before;
            remaining = std::move(again);
            if (!progress)
                break;
        }
        approving.inbox().setOrigin(std::nullopt);
        return applied;
    });
}

std::uint32_t SyncReview::reject(const std::vector<std::int32_t>& ids)
{
    return rejectSome(ids);
}

std::uint32_t SyncReview::rejectAll()
{
    return rejectSome(std::nullopt);
}

std::uint32_t SyncReview::rejectSome(const std::optional<std::vector<std::int32_t>>& ids)
{
    return db_.write([&](SQLite::Database& db) {
        Approving approving(db, true);
        const auto entries = approving.inbox().entries(ids);
        for (const auto& entry : entries)
            approving.reject(entry);
        return static_cast<std::uint32_t>(entries.size());
    });
}

} // namespace vellumora::core::devices
