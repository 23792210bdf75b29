-- What the back end changed since the pages were last written, beyond the
-- flags of single records and categories: a whole input of the pages (the
-- settings, the skin, the ads, a category tree ...), or a detail of one (the
-- title a record had before it was renamed or deleted). The changed-pages
-- run takes the rows up to the newest it saw and deletes them when it is done.
CREATE TABLE IF NOT EXISTS OV_StaleInput (
    id     bigserial PRIMARY KEY,
    input  text      NOT NULL,
    detail text      NOT NULL DEFAULT ''
);

-- What the written pages show of values the back end does not mark (the
-- record counts per category, the site-wide boxes): the value at the last
-- run, so the next one sees what moved.
CREATE TABLE IF NOT EXISTS OV_PublishState (
    name  text PRIMARY KEY,
    value text NOT NULL
);

INSERT INTO OV_SchemaVersion (version) VALUES (6);
