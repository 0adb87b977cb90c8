"""Changes another computer of the library sent and this one holds for review, written into the
walk's library file as the core keeps what it receives: a linked computer, and its operations in
the inbox. Each change is made inside a savepoint, read back from the operation log that the
core's triggers keep and taken back, so that the rows it names are this library's own and the
payload is the one a linked computer's log would carry."""

import datetime
import glob
import os
import sqlite3

from driver import WalkFailure

# (what, entity type, the change as the other computer made it)
CHANGES = (
    ("an edit", "book", "UPDATE books SET title = 'Emma: A Novel' WHERE title = 'Emma'"),
    ("a new book", "book",
     "INSERT INTO books (title, author, owned, shelf_position, created_at, updated_at, added_at) "
     "SELECT 'The Lathe of Heaven', 'Ursula K. Le Guin', 1, max(shelf_position) + 1, 'c', 'c', "
     "'c' FROM books"),
)


def library_file(home):
    found = glob.glob(os.path.join(home, ".local", "share", "**", "vellumora.db"), recursive=True)
    if not found:
        raise WalkFailure(f"no library file under {home}")
    return found[0]


def utc(minutes_ago=0):
    moment = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(minutes=minutes_ago)
    return moment.replace(microsecond=0).strftime("%Y-%m-%dT%H:%M:%SZ")


def hold_changes(home, device="Office PC"):
    """Links `device` (synced a while ago) and holds CHANGES from it; how many were held."""
    db = sqlite3.connect(library_file(home), timeout=10, isolation_level=None)
    try:
        db.execute("INSERT INTO linked_devices (name, ed25519_public, x25519_public, "
                   "last_synced_at, paired_at, confirmed) VALUES (?, randomblob(32), "
                   "randomblob(32), ?, ?, 1)", (device, utc(30), utc(60 * 24)))
        device_id = db.execute("SELECT id FROM linked_devices WHERE name = ?",
                               (device,)).fetchone()[0]
        held = 0
        for remote, (what, entity_type, change) in enumerate(CHANGES, start=100):
            db.execute("SAVEPOINT other")
            db.execute(change)
            logged = db.execute("SELECT entity_id, operation, payload FROM operation_log WHERE "
                                "entity_type = ? ORDER BY id DESC LIMIT 1",
                                (entity_type,)).fetchone()
            db.execute("ROLLBACK TO other")
            db.execute("RELEASE other")
            if logged is None:
                raise WalkFailure(f"the operation log kept nothing of {what}")
            entity_id, operation, payload = logged
            db.execute("INSERT INTO device_sync_inbox (device_id, remote_id, entity_type, "
                       "entity_id, operation, payload, source, created_at, received_at, "
                       "entity_uid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "json_extract(?, '$._uid'))",
                       (device_id, remote, entity_type, entity_id, operation, payload,
                        f"device:{device}", utc(20), utc(), payload))
            held += 1
        return held
    finally:
        db.close()
