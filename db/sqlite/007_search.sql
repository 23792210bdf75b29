-- Full-text trigram indexes for the visitors' search: software by name,
-- version and description, articles by title and text. A keyword of three
-- characters or more is looked up in them (LIKE '%text%'); shorter ones
-- read the record tables. Each is kept in step with its table by triggers,
-- whatever writes the table (back end, bulk replace, db copy).
CREATE VIRTUAL TABLE IF NOT EXISTS Search_Soft USING fts5(
    SoftName, SoftVer, content, content='OV_SoftInfo', content_rowid='softid', tokenize='trigram');
INSERT INTO Search_Soft (Search_Soft) VALUES ('rebuild');

CREATE TRIGGER IF NOT EXISTS Search_Soft_insert AFTER INSERT ON OV_SoftInfo BEGIN
    INSERT INTO Search_Soft (rowid, SoftName, SoftVer, content)
        VALUES (new.softid, new.SoftName, new.SoftVer, new.content);
END;
CREATE TRIGGER IF NOT EXISTS Search_Soft_delete AFTER DELETE ON OV_SoftInfo BEGIN
    INSERT INTO Search_Soft (Search_Soft, rowid, SoftName, SoftVer, content)
        VALUES ('delete', old.softid, old.SoftName, old.SoftVer, old.content);
END;
CREATE TRIGGER IF NOT EXISTS Search_Soft_update AFTER UPDATE OF softid, SoftName, SoftVer, content ON OV_SoftInfo BEGIN
    INSERT INTO Search_Soft (Search_Soft, rowid, SoftName, SoftVer, content)
        VALUES ('delete', old.softid, old.SoftName, old.SoftVer, old.content);
    INSERT INTO Search_Soft (rowid, SoftName, SoftVer, content)
        VALUES (new.softid, new.SoftName, new.SoftVer, new.content);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS Search_Article USING fts5(
    title, content, content='OV_Article', content_rowid='ID', tokenize='trigram');
INSERT INTO Search_Article (Search_Article) VALUES ('rebuild');

CREATE TRIGGER IF NOT EXISTS Search_Article_insert AFTER INSERT ON OV_Article BEGIN
    INSERT INTO Search_Article (rowid, title, content) VALUES (new.ID, new.title, new.content);
END;
CREATE TRIGGER IF NOT EXISTS Search_Article_delete AFTER DELETE ON OV_Article BEGIN
    INSERT INTO Search_Article (Search_Article, rowid, title, content) VALUES ('delete', old.ID, old.title, old.content);
END;
CREATE TRIGGER IF NOT EXISTS Search_Article_update AFTER UPDATE OF ID, title, content ON OV_Article BEGIN
    INSERT INTO Search_Article (Search_Article, rowid, title, content) VALUES ('delete', old.ID, old.title, old.content);
    INSERT INTO Search_Article (rowid, title, content) VALUES (new.ID, new.title, new.content);
END;

INSERT INTO OV_SchemaVersion (version) VALUES (7);
