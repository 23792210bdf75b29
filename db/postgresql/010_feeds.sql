-- The feeds of a site made before them: every skin's head links them, so
-- readers and browsers find them from any page. A head that links a feed
-- already is left as it is.
UPDATE OV_Template SET Main_Style = replace(Main_Style, '</head>',
    '<link rel="alternate" type="application/rss+xml" title="{$WebName} - 最新软件和文章" href="{$SetupDir}rss.xml">' || chr(13) || chr(10) ||
    '<link rel="alternate" type="application/rss+xml" title="{$WebName} - 最新软件" href="{$SetupDir}Software/rss.xml">' || chr(13) || chr(10) ||
    '<link rel="alternate" type="application/rss+xml" title="{$WebName} - 最新文章" href="{$SetupDir}Article/rss.xml">' || chr(13) || chr(10) ||
    '</head>')
    WHERE Main_Style LIKE '%</head>%' AND Main_Style NOT LIKE '%application/rss+xml%';

INSERT INTO OV_SchemaVersion (version) VALUES (10);
