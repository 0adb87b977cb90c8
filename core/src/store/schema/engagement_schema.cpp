#include "core/store/schema/engagement_schema.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

// Achievements unlocked by the reading tracks, streak and goal (the mini-games keep theirs in
// game_achievements). They are the user's: the watermark moves when one is unlocked. They are
// derived from the catalogue, so every device unlocks its own and nothing goes to the operation
// log.
//
// The standing of each connected library on each track, as last fetched from it. A cache, not
// user data: no triggers. Rows of a peer that is no longer connected are simply not shown.
std::string gamificationTables()
{
    return R"SQL(
CREATE TABLE gamification_achievements (
    id          TEXT PRIMARY KEY,
    unlocked_at TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX gamification_achievements_by_time ON gamification_achievements (unlocked_at);

CREATE TABLE gamification_peer_scores (
    peer_id    INTEGER NOT NULL,
    track      TEXT NOT NULL CHECK (track IN ('collector', 'reader', 'lender', 'cataloguer')),
    level      INTEGER NOT NULL,
    current    INTEGER NOT NULL,
    fetched_at TEXT NOT NULL,
    PRIMARY KEY (peer_id, track)
) WITHOUT ROWID;
)SQL" + watermarkTriggers("gamification_achievements");
}

// A notification raised again under the same dedupe key (a loan reminder at each check) must stay
// away once the user dismissed it or it was pruned; the row itself is deleted, so its key is
// remembered here until pruning forgets it.
std::string notificationRetiredKeyTables()
{
    return R"SQL(
CREATE TABLE notification_retired_keys (
    dedupe_key TEXT PRIMARY KEY,
    retired_at TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX notification_retired_keys_by_time ON notification_retired_keys (retired_at);
)SQL";
}

} // namespace vellumora::core::store::schema
