-- Several web nodes on one database. The visitors' sessions, so any node
-- can serve any request: the values as text, whether someone signed in
-- (sessions nobody signed into are limited in number) and the last use (a
-- session idle for longer than the time-out ends).
CREATE TABLE IF NOT EXISTS OV_Session (
    id        text        PRIMARY KEY,
    vals      text        NOT NULL,
    signed_in integer     NOT NULL DEFAULT 0,
    last_used timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS IX_OV_Session_signed_in_last_used ON OV_Session (signed_in, last_used);
CREATE INDEX IF NOT EXISTS IX_OV_Session_last_used ON OV_Session (last_used);

-- A generator run that spans several requests holds its kind between them:
-- who holds it, and until when (seconds since 1970 by the database's clock).
CREATE TABLE IF NOT EXISTS OV_GeneratorLease (
    kind    text             PRIMARY KEY,
    holder  text             NOT NULL,
    expires double precision NOT NULL
);

INSERT INTO OV_SchemaVersion (version) VALUES (5);
