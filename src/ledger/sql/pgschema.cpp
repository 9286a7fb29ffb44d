#include "ledger/sql/pgschema.h"

#include <algorithm>
#include <string>

namespace raffle::pgschema {

namespace {

// Any constant that no other program on the server takes as an advisory lock: the ledger's
// migrations wait for each other on it.
constexpr const char *migrationLock = "SELECT pg_advisory_xact_lock(7291004316)";

// Each step takes the database from the version before it to its own; a step once released
// is never changed, since databases out there were made by it. Times are local ISO 8601
// texts with their UTC offset ("2026-12-16T16:34:28+01:00") beside their UTC milliseconds,
// texts are UTF-8, nothing is ever deleted.
const char *const steps[] = {
    // 1: the first shared ledger. An event runs from one "new event" to the next; the
    // current one is the newest not closed. It holds the settings of its latest apply (the
    // slogan, the modes) and, in event_prizes, the prize table as the latest apply or award
    // left it; every apply is also kept with its prize table. Pictures are kept once per
    // content (SHA-256 of the bytes). Each landing carries the key its kiosk made for it,
    // by which the kiosk finds out whether a landing whose answer it lost was committed.
    // daily_cards holds each member card once per day for every kiosk.
    R"sql(
CREATE TABLE events (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    opened_at text NOT NULL,
    closed_at text,
    winner_count integer NOT NULL DEFAULT 0,
    slogan text NOT NULL DEFAULT '',
    members_mode boolean NOT NULL DEFAULT false,
    music boolean NOT NULL DEFAULT false
);
CREATE INDEX events_open ON events (id) WHERE closed_at IS NULL;
CREATE TABLE pictures (
    hash text PRIMARY KEY,
    bytes bytea NOT NULL
);
CREATE TABLE applies (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    event_id bigint NOT NULL REFERENCES events (id),
    time text NOT NULL,
    utc_ms bigint NOT NULL,
    kiosk text NOT NULL,
    slogan text NOT NULL,
    members_mode boolean NOT NULL,
    music boolean NOT NULL
);
CREATE TABLE apply_prizes (
    apply_id bigint NOT NULL REFERENCES applies (id),
    slot integer NOT NULL CHECK (slot BETWEEN 1 AND 4),
    name text NOT NULL,
    quantity text NOT NULL,
    stock integer NOT NULL,
    picture text REFERENCES pictures (hash),
    PRIMARY KEY (apply_id, slot)
);
CREATE TABLE event_prizes (
    event_id bigint NOT NULL REFERENCES events (id),
    slot integer NOT NULL CHECK (slot BETWEEN 1 AND 4),
    name text NOT NULL,
    quantity text NOT NULL,
    stock integer NOT NULL,
    picture text REFERENCES pictures (hash),
    PRIMARY KEY (event_id, slot)
);
CREATE TABLE landings (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    landing_key text NOT NULL UNIQUE,
    event_id bigint NOT NULL REFERENCES events (id),
    time text NOT NULL,
    utc_ms bigint NOT NULL,
    kiosk text NOT NULL,
    slot integer CHECK (slot BETWEEN 1 AND 4),
    prize text NOT NULL,
    card text NOT NULL,
    stock_left integer
);
CREATE INDEX landings_awards ON landings (event_id, slot) WHERE slot IS NOT NULL;
CREATE INDEX landings_kiosk_awards ON landings (event_id, kiosk, id) WHERE slot IS NOT NULL;
CREATE TABLE photos (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    event_id bigint NOT NULL REFERENCES events (id),
    time text NOT NULL,
    utc_ms bigint NOT NULL,
    kiosk text NOT NULL,
    file_name text NOT NULL,
    landing_id bigint REFERENCES landings (id)
);
CREATE INDEX photos_landing ON photos (landing_id) WHERE landing_id IS NOT NULL;
CREATE TABLE daily_cards (
    day date NOT NULL,
    card text NOT NULL,
    kiosk text NOT NULL,
    time text NOT NULL,
    claim_key text NOT NULL,
    PRIMARY KEY (day, card)
);
)sql",
    // 2: what each apply put into its slot: the apply's stock less what the same prize still
    // had in the slot just before it (all of it for a prize new to the slot), so that the
    // stock report counts a top-up once and a re-apply of the count left as nothing. NULL
    // for the applies of earlier versions, which did not keep it. A landing may be voided,
    // never deleted: with the reason and the time, its stock back and its winner uncounted
    // (an award the server committed after its kiosk had given the turn back, "未公布").
    R"sql(
ALTER TABLE apply_prizes ADD COLUMN added bigint;
ALTER TABLE landings ADD COLUMN void_reason text, ADD COLUMN voided_at text;
)sql",
    // 3: the winner count derived from the landings: a row per event and kiosk, kept by the
    // landings' own trigger, counts the kiosk's awards not voided, and the event's count is
    // their sum. A landing thus writes only its own kiosk's row, where every landing used
    // to wait for the others on the event's; and whatever voids a landing uncounts it. The
    // rows are filled from the landings already there: the count kept on the event until
    // now goes, so that nothing holds a second count that could disagree.
    R"sql(
CREATE TABLE kiosk_winners (
    event_id bigint NOT NULL REFERENCES events (id),
    kiosk text NOT NULL,
    winners integer NOT NULL,
    PRIMARY KEY (event_id, kiosk)
);
INSERT INTO kiosk_winners (event_id, kiosk, winners)
    SELECT event_id, kiosk, count(*) FROM landings WHERE slot IS NOT NULL AND void_reason IS NULL
    GROUP BY event_id, kiosk;
CREATE FUNCTION count_kiosk_winners() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    was_counted boolean := TG_OP <> 'INSERT' AND OLD.slot IS NOT NULL AND OLD.void_reason IS NULL;
    now_counted boolean := TG_OP <> 'DELETE' AND NEW.slot IS NOT NULL AND NEW.void_reason IS NULL;
BEGIN
    IF was_counted AND now_counted AND OLD.event_id = NEW.event_id AND OLD.kiosk = NEW.kiosk THEN
        RETURN NULL;
    END IF;
    IF was_counted THEN
        UPDATE kiosk_winners SET winners = winners - 1 WHERE event_id = OLD.event_id AND kiosk = OLD.kiosk;
    END IF;
    -- The kiosk's row is there but for its first award of the event: a plain update, which
    -- writes less than the insert's taking of the row on a conflict.
    IF now_counted THEN
        UPDATE kiosk_winners SET winners = winners + 1 WHERE event_id = NEW.event_id AND kiosk = NEW.kiosk;
        IF NOT FOUND THEN
            INSERT INTO kiosk_winners AS counted (event_id, kiosk, winners) VALUES (NEW.event_id, NEW.kiosk, 1)
                ON CONFLICT (event_id, kiosk) DO UPDATE SET winners = counted.winners + 1;
        END IF;
    END IF;
    RETURN NULL;
END
$body$;
CREATE TRIGGER landings_count_winners AFTER INSERT OR UPDATE OR DELETE ON landings
    FOR EACH ROW EXECUTE FUNCTION count_kiosk_winners();
ALTER TABLE events DROP COLUMN winner_count;
)sql",
    // 4: the operator may void an award (a winner who never came for the prize): the landing
    // keeps which kiosk voided it beside the reason and the time. A landing voided as never
    // announced has none.
    R"sql(
ALTER TABLE landings ADD COLUMN voided_by text;
)sql",
    // 5: the prize plan. Every apply keeps it (per slot a daily limit and opening hours,
    // "HH:MM", NULL for none; the event's time zone, an IANA name, empty for the kiosk's;
    // its last day, YYYY-MM-DD, NULL for none, which the forecast reaches to),
    // and the event holds the current one beside its prize table, where an award reads it
    // under the lock it takes. A landing carries the day it counts for, the server's day in
    // the event's zone; the earlier ones the day of their UTC milliseconds.
    R"sql(
ALTER TABLE applies ADD COLUMN time_zone text, ADD COLUMN last_day text;
ALTER TABLE apply_prizes ADD COLUMN daily_limit integer, ADD COLUMN open_from text, ADD COLUMN open_to text;
ALTER TABLE events ADD COLUMN time_zone text NOT NULL DEFAULT '', ADD COLUMN last_day text;
ALTER TABLE event_prizes ADD COLUMN daily_limit integer, ADD COLUMN open_from text, ADD COLUMN open_to text;
ALTER TABLE landings ADD COLUMN plan_day date;
UPDATE landings SET plan_day = to_timestamp(utc_ms / 1000.0)::date;
CREATE INDEX landings_plan_day ON landings (event_id, slot, plan_day) WHERE slot IS NOT NULL;
CREATE INDEX landings_time ON landings (event_id, utc_ms);
)sql",
};

constexpr int stepCount = static_cast<int>(std::size(steps));

int versionOf(pg::Connection &db, pg::Deadline deadline)
{
    // pg_class is read as a table, through the statement's own snapshot: to_regclass would
    // answer from the session's catalog cache, which an advisory lock does not bring up to
    // date, and miss the tables another kiosk has just committed.
    pg::Result table = db.exec("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class AS class "
                               "JOIN pg_catalog.pg_namespace AS space ON space.oid = class.relnamespace "
                               "WHERE class.relname = 'schema_version' AND space.nspname = current_schema())",
                               deadline);
    if (!table.boolean(0, 0))
        return 0;
    pg::Result version = db.exec("SELECT coalesce(max(version), 0) FROM schema_version", deadline);
    return static_cast<int>(version.integer(0, 0));
}

} // namespace

int currentVersion()
{
    return stepCount;
}

int migrate(pg::Connection &db, pg::Deadline deadline, int target)
{
    target = std::clamp(target, 1, stepCount);
    int version = versionOf(db, deadline);
    if (version >= target)
        return version;
    pg::Transaction transaction(db, deadline);
    // Two kiosks starting at once must not both create the tables: the second waits here
    // for the first to commit, then reads the version the first one left.
    db.exec(migrationLock, deadline);
    version = versionOf(db, deadline);
    if (version >= target)
        return version;
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)", deadline);
    for (int step = version; step < target; ++step)
        db.exec(steps[step], deadline);
    db.exec((version == 0 ? "INSERT INTO schema_version (version) VALUES (" : "UPDATE schema_version SET version = (") +
                std::to_string(target) + ")",
            deadline);
    transaction.commit();
    return target;
}

} // namespace raffle::pgschema
