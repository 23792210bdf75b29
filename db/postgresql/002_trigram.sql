-- Trigram indexes on software names and article titles: the related boxes
-- of the detail pages look for names containing a few characters
-- (ILIKE '%text%'), which these answer without reading the whole table.
-- The views give both engines the same statement: on SQLite the names are
-- full-text tables with a trigram tokenizer.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX OV_SoftInfo_SoftName_trgm ON OV_SoftInfo USING gin (SoftName gin_trgm_ops);
CREATE INDEX OV_Article_title_trgm ON OV_Article USING gin (title gin_trgm_ops);
CREATE VIEW Trigram_SoftName AS SELECT softid AS rowid, SoftName FROM OV_SoftInfo;
CREATE VIEW Trigram_Title AS SELECT ID AS rowid, title FROM OV_Article;

INSERT INTO OV_SchemaVersion (version) VALUES (2);
