-- Trigram indexes for the visitors' search: software by name, version and
-- description, articles by title and text (the names and titles have theirs
-- already). The views give both engines the same statement: on SQLite they
-- are full-text tables with a trigram tokenizer.
CREATE INDEX IF NOT EXISTS OV_SoftInfo_SoftVer_trgm ON OV_SoftInfo USING gin (SoftVer gin_trgm_ops);
CREATE INDEX IF NOT EXISTS OV_SoftInfo_content_trgm ON OV_SoftInfo USING gin (content gin_trgm_ops);
CREATE INDEX IF NOT EXISTS OV_Article_content_trgm ON OV_Article USING gin (content gin_trgm_ops);
CREATE OR REPLACE VIEW Search_Soft AS SELECT softid AS rowid, SoftName, SoftVer, content FROM OV_SoftInfo;
CREATE OR REPLACE VIEW Search_Article AS SELECT ID AS rowid, title, content FROM OV_Article;

INSERT INTO OV_SchemaVersion (version) VALUES (7);
