-- Trigram indexes on software names and article titles: the related boxes
-- of the detail pages look for names containing a few characters
-- (LIKE '%text%'), which these answer without reading the whole table.
-- Each is kept in step with its table by triggers.
CREATE VIRTUAL TABLE Trigram_SoftName USING fts5(
    SoftName, content='OV_SoftInfo', content_rowid='softid', tokenize='trigram');
INSERT INTO Trigram_SoftName (Trigram_SoftName) VALUES ('rebuild');

CREATE TRIGGER Trigram_SoftName_insert AFTER INSERT ON OV_SoftInfo BEGIN
    INSERT INTO Trigram_SoftName (rowid, SoftName) VALUES (new.softid, new.SoftName);
END;
CREATE TRIGGER Trigram_SoftName_delete AFTER DELETE ON OV_SoftInfo BEGIN
    INSERT INTO Trigram_SoftName (Trigram_SoftName, rowid, SoftName) VALUES ('delete', old.softid, old.SoftName);
END;
CREATE TRIGGER Trigram_SoftName_update AFTER UPDATE OF softid, SoftName ON OV_SoftInfo BEGIN
    INSERT INTO Trigram_SoftName (Trigram_SoftName, rowid, SoftName) VALUES ('delete', old.softid, old.SoftName);
    INSERT INTO Trigram_SoftName (rowid, SoftName) VALUES (new.softid, new.SoftName);
END;

CREATE VIRTUAL TABLE Trigram_Title USING fts5(
    title, content='OV_Article', content_rowid='ID', tokenize='trigram');
INSERT INTO Trigram_Title (Trigram_Title) VALUES ('rebuild');

CREATE TRIGGER Trigram_Title_insert AFTER INSERT ON OV_Article BEGIN
    INSERT INTO Trigram_Title (rowid, title) VALUES (new.ID, new.title);
END;
CREATE TRIGGER Trigram_Title_delete AFTER DELETE ON OV_Article BEGIN
    INSERT INTO Trigram_Title (Trigram_Title, rowid, title) VALUES ('delete', old.ID, old.title);
END;
CREATE TRIGGER Trigram_Title_update AFTER UPDATE OF ID, title ON OV_Article BEGIN
    INSERT INTO Trigram_Title (Trigram_Title, rowid, title) VALUES ('delete', old.ID, old.title);
    INSERT INTO Trigram_Title (rowid, title) VALUES (new.ID, new.title);
END;

INSERT INTO OV_SchemaVersion (version) VALUES (2);
