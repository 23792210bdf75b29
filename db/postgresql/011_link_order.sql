-- Friend links get an order of their own that the back end sets; links made
-- before it keep the order they had (by key).
ALTER TABLE OV_Link ADD COLUMN orders integer DEFAULT 0;
UPDATE OV_Link SET orders = linkid;

INSERT INTO OV_SchemaVersion (version) VALUES (11);
