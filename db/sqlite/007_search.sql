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

-- The default skin of a site made before the search: its head gets the
-- search box and its style sheet the search's rules. A skin whose head was
-- changed keeps it as it is.
UPDATE OV_Template SET Main_Style = replace(Main_Style,
    '<small>{$WebUrl}</small></a><div>{$Adcolumn(1)}</div></div>',
    '<small>{$WebUrl}</small></a><form class="top-search" action="{$SetupDir}search.asp" method="get"><input type="text" name="keyword" maxlength="100" placeholder="软件名称、文章标题"><input type="submit" value="搜索"></form><div>{$Adcolumn(1)}</div></div>')
    WHERE Main_Style NOT LIKE '%top-search%';
UPDATE OV_Template SET Style_CSS = replace(Style_CSS, '.topmenu a{margin-right:6px}', '.topmenu a{margin-right:6px}
.top-search input{font-size:12px;padding:3px 6px;border:0;vertical-align:middle}.top-search input[type=text]{width:180px}
.search-form{margin-bottom:10px}.search-row{padding:8px 0;border-bottom:1px dashed #e3e3e3}.search-title{font-size:14px}
.search-text{color:#444;margin:3px 0}.search-text em{font-style:normal;color:#c0392b}.search-meta{color:#999}')
    WHERE Main_Style LIKE '%top-search%' AND Style_CSS NOT LIKE '%.top-search%';

INSERT INTO OV_SchemaVersion (version) VALUES (7);
