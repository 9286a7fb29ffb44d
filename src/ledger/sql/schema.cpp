#include "ledger/sql/schema.h"

#include <string>

namespace raffle::ledgerschema {

namespace {

// Each step takes the file from the version before it to its own; a step once released is
// never changed, since files out there were made by it. Times are local ISO 8601 texts with
// their UTC offset ("2026-12-16T16:34:28+01:00"), texts are UTF-8, nothing is ever deleted.
const char *const steps[] = {
    // 1: the first ledger. An event runs from one "new event" to the next; every apply of the
    // settings is kept with its prize table, and event_prizes holds the table as the last
    // apply or award left it. Pictures are kept once per content (SHA-256 of the bytes).
    R"sql(
CREATE TABLE events (
    id INTEGER PRIMARY KEY,
    opened_at TEXT NOT NULL,
    closed_at TEXT,
    winner_count INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE pictures (
    hash TEXT PRIMARY KEY,
    bytes BLOB NOT NULL
);
CREATE TABLE applies (
    id INTEGER PRIMARY KEY,
    event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL,
    kiosk TEXT NOT NULL,
    slogan TEXT NOT NULL,
    members_mode INTEGER NOT NULL,
    music INTEGER NOT NULL
);
CREATE TABLE apply_prizes (
    apply_id INTEGER NOT NULL REFERENCES applies (id),
    slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4),
    name TEXT NOT NULL,
    quantity TEXT NOT NULL,
    stock INTEGER NOT NULL,
    picture TEXT REFERENCES pictures (hash),
    PRIMARY KEY (apply_id, slot)
);
CREATE TABLE event_prizes (
    event_id INTEGER NOT NULL REFERENCES events (id),
    slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4),
    name TEXT NOT NULL,
    quantity TEXT NOT NULL,
    stock INTEGER NOT NULL,
    picture TEXT REFERENCES pictures (hash),
    PRIMARY KEY (event_id, slot)
);
CREATE TABLE landings (
    id INTEGER PRIMARY KEY,
    event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL,
    kiosk TEXT NOT NULL,
    slot INTEGER CHECK (slot BETWEEN 1 AND 4),
    prize TEXT NOT NULL,
    card TEXT NOT NULL,
    stock_left INTEGER
);
CREATE TABLE photos (
    id INTEGER PRIMARY KEY,
    event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL,
    file_name TEXT NOT NULL
);
)sql",
    // 2: photos belong to their winner, and times can be compared across a change of the
    // UTC offset. Landings and photos get the UTC milliseconds (the earlier rows from their
    // texts, to the second), a photo the award it shows: the event's latest award at most
    // ten minutes before it. The indexes serve the winners list and the photo lookup.
    R"sql(
ALTER TABLE landings ADD COLUMN utc_ms INTEGER;
UPDATE landings SET utc_ms = CAST(strftime('%s', time) AS INTEGER) * 1000;
ALTER TABLE photos ADD COLUMN utc_ms INTEGER;
UPDATE photos SET utc_ms = CAST(strftime('%s', time) AS INTEGER) * 1000;
ALTER TABLE photos ADD COLUMN landing_id INTEGER REFERENCES landings (id);
CREATE INDEX landings_awards ON landings (event_id, id) WHERE slot IS NOT NULL;
UPDATE photos SET landing_id = (
    SELECT award.id FROM landings AS award
    WHERE award.event_id = photos.event_id AND award.slot IS NOT NULL AND award.utc_ms <= photos.utc_ms
    ORDER BY award.utc_ms DESC, award.id DESC LIMIT 1);
UPDATE photos SET landing_id = NULL
    WHERE utc_ms - (SELECT award.utc_ms FROM landings AS award WHERE award.id = photos.landing_id) > 600000;
CREATE INDEX photos_landing ON photos (landing_id) WHERE landing_id IS NOT NULL;
)sql",
    // 3: what each apply put into its slot: the apply's stock less what the same prize still
    // had in the slot just before it (all of it for a prize new to the slot), so that the
    // stock report counts a top-up once and a re-apply of the count left as nothing. NULL
    // for the applies of earlier versions, which did not keep it.
    R"sql(
ALTER TABLE apply_prizes ADD COLUMN added INTEGER;
)sql",
    // 4: an award may be voided by the operator, never deleted: the landing keeps why, when
    // and at which kiosk, its unit goes back to the stock and its winner is no longer
    // counted, in the transaction that records the void. The same columns as the shared
    // server's landings.
    R"sql(
ALTER TABLE landings ADD COLUMN void_reason TEXT;
ALTER TABLE landings ADD COLUMN voided_at TEXT;
ALTER TABLE landings ADD COLUMN voided_by TEXT;
)sql",
    // 5: the prize plan, kept with every apply: per slot a daily limit and opening hours
    // ("HH:MM", NULL for none), the event's time zone (an IANA name, empty for the kiosk's)
    // and its last day (YYYY-MM-DD, NULL for none), which the forecast reaches to.
    // The indexes serve the count of a slot's awards that stand on one day and of the last
    // hour's landings.
    R"sql(
ALTER TABLE applies ADD COLUMN time_zone TEXT;
ALTER TABLE applies ADD COLUMN last_day TEXT;
ALTER TABLE apply_prizes ADD COLUMN daily_limit INTEGER;
ALTER TABLE apply_prizes ADD COLUMN open_from TEXT;
ALTER TABLE apply_prizes ADD COLUMN open_to TEXT;
CREATE INDEX landings_slot_day ON landings (event_id, slot, utc_ms) WHERE slot IS NOT NULL AND void_reason IS NULL;
CREATE INDEX landings_time ON landings (event_id, utc_ms);
)sql",
};

constexpr int stepCount = static_cast<int>(std::size(steps));

} // namespace

int currentVersion()
{
    return stepCount;
}

void migrate(sqlite::Connection &db, int version)
{
    if (version >= stepCount)
        return;
    sqlite::Transaction transaction(db);
    // Read again under the write lock: another program may have migrated meanwhile.
    version = static_cast<int>(db.integer("PRAGMA user_version"));
    for (int step = version; step < stepCount; ++step)
        db.execute(steps[step]);
    db.execute(("PRAGMA user_version = " + std::to_string(stepCount)).c_str());
    transaction.commit();
}

} // namespace raffle::ledgerschema
