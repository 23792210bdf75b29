-- A generator run that spans several requests holds its kind between them:
-- who holds it, and until when (seconds since 1970). The sessions stay in
-- the server's memory: an SQLite site has one web node.
CREATE TABLE IF NOT EXISTS OV_GeneratorLease (
    kind    text PRIMARY KEY,
    holder  text NOT NULL,
    expires real NOT NULL
);

INSERT INTO OV_SchemaVersion (version) VALUES (5);
