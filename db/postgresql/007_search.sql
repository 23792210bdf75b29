-- Trigram indexes for the visitors' search: software by name, version and
-- description, articles by title and text (the names and titles have theirs
-- already). The views give both engines the same statement: on SQLite they
-- are full-text tables with a trigram tokenizer.
CREATE INDEX IF NOT EXISTS OV_SoftInfo_SoftVer_trgm ON OV_SoftInfo USING gin (SoftVer gin_trgm_ops);
CREATE INDEX IF NOT EXISTS OV_SoftInfo_content_trgm ON OV_SoftInfo USING gin (content gin_trgm_ops);
CREATE INDEX IF NOT EXISTS OV_Article_content_trgm ON OV_Article USING gin (content gin_trgm_ops);
CREATE OR REPLACE VIEW Search_Soft AS SELECT softid AS rowid, SoftName, SoftVer, content FROM OV_SoftInfo;
CREATE OR REPLACE VIEW Search_Article AS SELECT ID AS rowid, title, content FROM OV_Article;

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
