-- Initial schema, SQLite.
-- Times are stored as 'YYYY-MM-DD HH:MM:SS' text in columns declared datetime.
-- Keys written "integer primary key" without AUTOINCREMENT are computed by the
-- application (largest key + 1); AUTOINCREMENT keys are assigned by the database.

-- Site configuration: exactly one row, read by column position, so the
-- column order must not change.
CREATE TABLE OV_Config (
    id          INTEGER PRIMARY KEY AUTOINCREMENT, -- 0
    System_set  text    DEFAULT '',  -- 1  site settings joined by '|||'
    StopReadme  text    DEFAULT '',  -- 2  notice shown while the site is closed
    Badwords    text    DEFAULT '',  -- 3  filtered words, '|' separated
    Badwordr    text    DEFAULT '',  -- 4  replacement of each filtered word
    tempid      integer DEFAULT 0,   -- 5  default template (OV_Template.ID)
    Spare1      text    DEFAULT '',  -- 6  unused
    Spare2      text    DEFAULT '',  -- 7  unused
    System_ver  text    DEFAULT '',  -- 8  version text
    SetupDir    text    DEFAULT '/', -- 9  URL directory of the installation
    Script_FSO  text    DEFAULT 'Scripting.FileSystemObject', -- 10 file-system component id
    LockipList  text    DEFAULT ''   -- 11 blocked address patterns, '|' separated
);

-- Skins. Column 3 onwards are template texts; the skin backup page treats
-- them alike and recreates Forum_CSS as the third column.
CREATE TABLE OV_Template (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    TempName       text NOT NULL DEFAULT '' CHECK (length(TempName) <= 50),
    Forum_CSS      text DEFAULT '|||@@@|||',
    TempDir        text DEFAULT '',   -- picture directory (URL)
    Style_CSS      text DEFAULT '',   -- style sheet
    Main_Style     text DEFAULT '|||@@@|||@@@|||@@@|||', -- site-wide part
    temp_index     text DEFAULT '|||@@@|||@@@|||@@@|||', -- software home page
    temp_Sorting   text DEFAULT '|||@@@|||@@@|||@@@|||', -- software category pages
    temp_softinfo  text DEFAULT '|||@@@|||@@@|||@@@|||', -- software detail page
    temp_infoindex text DEFAULT '|||@@@|||@@@|||@@@|||', -- article home page
    temp_listing   text DEFAULT '|||@@@|||@@@|||@@@|||', -- article category pages
    temp_article   text DEFAULT '|||@@@|||@@@|||@@@|||'  -- article page and article lists
);

-- Back-end administrators (checked by the login page).
CREATE TABLE OV_Admin (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    username    text NOT NULL UNIQUE,
    password    text NOT NULL DEFAULT '' CHECK (length(password) <= 255), -- password hash
    flag        integer DEFAULT 0,   -- 1 super administrator, 0 listed rights
    purview     text    DEFAULT '',  -- right codes, ',' separated
    LastLogin   datetime,
    LastLoginIP text    DEFAULT ''
);

-- Back-end action log.
CREATE TABLE OV_LogInfo (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName   text    DEFAULT '',
    UserIP     text    DEFAULT '',
    ScriptName text    DEFAULT '',
    ActContent text    DEFAULT '',   -- query string or posted form, cut at 250 chars
    LogAddTime datetime DEFAULT (datetime('now', 'localtime')),
    LogType    integer DEFAULT 0     -- 0 query string, 1 posted form
);
CREATE INDEX IX_OV_LogInfo_LogAddTime ON OV_LogInfo (LogAddTime);

-- Software categories (tree).
CREATE TABLE OV_SoftSort (
    sortid    integer PRIMARY KEY,   -- assigned: largest + 1
    sortname  text    DEFAULT '',
    Readme    text    DEFAULT '',    -- description, HTML
    skinid    integer DEFAULT 0,     -- template of the category pages, 0 = default
    rootid    integer DEFAULT 0,     -- tree number; orders the top level
    ParentID  integer DEFAULT 0,     -- 0 at the top level
    depth     integer DEFAULT 0,
    orders    integer DEFAULT 0,     -- depth-first position inside the tree
    strParent text    DEFAULT '0',   -- ancestor ids joined by ','
    child     integer DEFAULT 0,     -- rows below it, all depths
    SoftNum   integer DEFAULT 0,     -- software records added
    isUpdate  integer DEFAULT 0      -- pages must be generated again
);
CREATE INDEX IX_OV_SoftSort_rootid_orders ON OV_SoftSort (rootid, orders);
CREATE INDEX IX_OV_SoftSort_ParentID_orders ON OV_SoftSort (ParentID, orders);
CREATE INDEX IX_OV_SoftSort_isUpdate ON OV_SoftSort (isUpdate);

-- Software records.
CREATE TABLE OV_SoftInfo (
    softid     INTEGER PRIMARY KEY AUTOINCREMENT,
    SoftName   text    DEFAULT '',
    SoftVer    text    DEFAULT '',
    rootid     integer DEFAULT 0,    -- top-level category
    sortid     integer DEFAULT 0,    -- category (OV_SoftSort)
    SortName   text    DEFAULT '',   -- category name, copied
    content    text    DEFAULT '',   -- description
    Language   text    DEFAULT '',
    SoftType   text    DEFAULT '',
    RunSystem  text    DEFAULT '',
    impower    text    DEFAULT '',   -- distribution terms
    SoftSize   integer DEFAULT 0,    -- KB
    Grades     integer DEFAULT 0,    -- rating 1 to 5
    Decode     text    DEFAULT '',   -- unpacking password
    isMember   integer DEFAULT 0,    -- user-group grade needed, 0 = everyone
    MoneyNum   integer DEFAULT 0,    -- points needed, 0 = free
    Homepage   text    DEFAULT '',
    Contact    text    DEFAULT '',
    PreviewImg text    DEFAULT '',   -- screenshot
    softimg    text    DEFAULT '',   -- thumbnail
    Errcode    integer DEFAULT 0,
    UserName   text    DEFAULT '',   -- administrator who added it
    Hits       integer DEFAULT 0,
    DayHits    integer DEFAULT 0,
    WeekHits   integer DEFAULT 0,
    MonthHits  integer DEFAULT 0,
    HitsTime   datetime DEFAULT (datetime('now', 'localtime')),
    SoftTime   datetime DEFAULT (datetime('now', 'localtime')), -- added or updated; orders the lists
    isCommend  integer DEFAULT 0,
    isTop      integer DEFAULT 0,
    isLock     integer DEFAULT 0,    -- recycle bin
    isUpdate   integer DEFAULT 0     -- page must be generated again
);
CREATE INDEX IX_OV_SoftInfo_sortid_SoftTime ON OV_SoftInfo (sortid, SoftTime);
CREATE INDEX IX_OV_SoftInfo_rootid_SoftTime ON OV_SoftInfo (rootid, SoftTime);
CREATE INDEX IX_OV_SoftInfo_isLock_SoftTime ON OV_SoftInfo (isLock, SoftTime);
CREATE INDEX IX_OV_SoftInfo_isCommend_isLock ON OV_SoftInfo (isCommend, isLock);
CREATE INDEX IX_OV_SoftInfo_isUpdate ON OV_SoftInfo (isUpdate);
CREATE INDEX IX_OV_SoftInfo_SoftType_SoftTime ON OV_SoftInfo (SoftType, SoftTime);
CREATE INDEX IX_OV_SoftInfo_Hits ON OV_SoftInfo (Hits);
CREATE INDEX IX_OV_SoftInfo_SoftTime ON OV_SoftInfo (SoftTime);

-- Download addresses of a software record.
CREATE TABLE OV_SoftSite (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    SoftID   integer DEFAULT 0,      -- owner (OV_SoftInfo)
    sortid   integer DEFAULT 0,      -- owner's category
    serverid integer DEFAULT 0,      -- server group rootid, 0 = DownSite is a full address
    SiteName text    DEFAULT '',
    DownSite text    DEFAULT ''
);
CREATE INDEX IX_OV_SoftSite_SoftID ON OV_SoftSite (SoftID);
CREATE INDEX IX_OV_SoftSite_sortid ON OV_SoftSite (sortid);

-- Download servers (tree: groups, then paths).
CREATE TABLE OV_ServerSite (
    serverid   integer PRIMARY KEY,  -- assigned: largest + 1
    ServerName text    DEFAULT '',
    ServerUrl  text    DEFAULT '',   -- base address ending in '/'
    rootid     integer DEFAULT 0,
    ParentID   integer DEFAULT 0,
    depth      integer DEFAULT 0,
    orders     integer DEFAULT 0,
    strParent  text    DEFAULT '0',
    child      integer DEFAULT 0,
    isLock     integer DEFAULT 0
);
CREATE INDEX IX_OV_ServerSite_rootid_orders ON OV_ServerSite (rootid, orders);
CREATE INDEX IX_OV_ServerSite_ParentID_orders ON OV_ServerSite (ParentID, orders);
CREATE INDEX IX_OV_ServerSite_depth_rootid ON OV_ServerSite (depth, rootid);

-- Visitors' comments on software.
CREATE TABLE OV_SoftEssay (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    softid   integer DEFAULT 0,
    username text    DEFAULT '',
    postime  datetime DEFAULT (datetime('now', 'localtime')),
    content  text    DEFAULT ''
);
CREATE INDEX IX_OV_SoftEssay_softid ON OV_SoftEssay (softid);

-- Article categories (tree).
CREATE TABLE OV_Class (
    classid    integer PRIMARY KEY,  -- assigned: largest + 1
    ClassName  text    DEFAULT '',
    Readme     text    DEFAULT '',
    skinid     integer DEFAULT 0,
    rootid     integer DEFAULT 0,
    ParentID   integer DEFAULT 0,
    depth      integer DEFAULT 0,
    orders     integer DEFAULT 0,
    strParent  text    DEFAULT '0',
    child      integer DEFAULT 0,
    ArticleNum integer DEFAULT 0,    -- articles added
    isUpdate   integer DEFAULT 0
);
CREATE INDEX IX_OV_Class_rootid_orders ON OV_Class (rootid, orders);
CREATE INDEX IX_OV_Class_ParentID_orders ON OV_Class (ParentID, orders);
CREATE INDEX IX_OV_Class_isUpdate ON OV_Class (isUpdate);

-- Articles.
CREATE TABLE OV_Article (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    rootid      integer DEFAULT 0,   -- top-level category
    classid     integer DEFAULT 0,   -- category (OV_Class)
    ClassName   text    DEFAULT '',  -- category name, copied
    title       text    DEFAULT '',
    content     text    DEFAULT '',
    Writer      text    DEFAULT '',
    Source      text    DEFAULT '',
    ArticleType text    DEFAULT '',
    images      text    DEFAULT '',  -- picture address
    isImg       integer DEFAULT 0,
    UserName    text    DEFAULT '',  -- administrator who added it
    Hits        integer DEFAULT 0,
    DayHits     integer DEFAULT 0,
    WeekHits    integer DEFAULT 0,
    MonthHits   integer DEFAULT 0,
    HitsTime    datetime DEFAULT (datetime('now', 'localtime')),
    InfoTime    datetime DEFAULT (datetime('now', 'localtime')), -- added or updated; orders the lists
    isCommend   integer DEFAULT 0,
    isTop       integer DEFAULT 0,
    isLock      integer DEFAULT 0,   -- recycle bin
    isUpdate    integer DEFAULT 0    -- page must be generated again
);
CREATE INDEX IX_OV_Article_classid_InfoTime ON OV_Article (classid, InfoTime);
CREATE INDEX IX_OV_Article_rootid_InfoTime ON OV_Article (rootid, InfoTime);
CREATE INDEX IX_OV_Article_isLock_InfoTime ON OV_Article (isLock, InfoTime);
CREATE INDEX IX_OV_Article_isCommend_isLock ON OV_Article (isCommend, isLock);
CREATE INDEX IX_OV_Article_isImg_isLock ON OV_Article (isImg, isLock);
CREATE INDEX IX_OV_Article_isUpdate ON OV_Article (isUpdate);
CREATE INDEX IX_OV_Article_ArticleType_InfoTime ON OV_Article (ArticleType, InfoTime);
CREATE INDEX IX_OV_Article_Hits ON OV_Article (Hits);
CREATE INDEX IX_OV_Article_InfoTime ON OV_Article (InfoTime);

-- Visitors' comments on articles.
CREATE TABLE OV_ArticleEssay (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ArticleID integer DEFAULT 0,
    username  text    DEFAULT '',
    postime   datetime DEFAULT (datetime('now', 'localtime')),
    content   text    DEFAULT ''
);
CREATE INDEX IX_OV_ArticleEssay_ArticleID ON OV_ArticleEssay (ArticleID);

-- Further article comments, keyed by the article id.
CREATE TABLE OV_InfoEssay (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    infoid   integer DEFAULT 0,      -- OV_Article.ID
    username text    DEFAULT '',
    postime  datetime DEFAULT (datetime('now', 'localtime')),
    content  text    DEFAULT ''
);
CREATE INDEX IX_OV_InfoEssay_infoid ON OV_InfoEssay (infoid);

-- Advertisements.
CREATE TABLE OV_AdColumn (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    ColumnID    integer DEFAULT 0,   -- placement, 0 = every placement
    AdsType     integer DEFAULT 0,   -- kind of ad, 0 to 7
    HomeName    text    DEFAULT '',
    ImageUrl    text    DEFAULT '',
    LinkUrl     text    DEFAULT '',
    LinkType    integer DEFAULT 0,   -- 0 image, 1 Flash, 2 code
    Width       integer DEFAULT 0,
    Height      integer DEFAULT 0,
    Remark      text    DEFAULT '',  -- description, or the code of a code ad
    topmargin   integer DEFAULT 100, -- popup window
    topmargin1  integer DEFAULT 110, -- fixed left layer
    topmargin2  integer DEFAULT 110, -- fixed right layer
    sidemargin  integer DEFAULT 100,
    sidemargin1 integer DEFAULT 20,
    sidemargin2 integer DEFAULT 20,
    AdsHits     integer DEFAULT 0,
    AdsTime     datetime DEFAULT (datetime('now', 'localtime')),
    isLock      integer DEFAULT 0
);
CREATE INDEX IX_OV_AdColumn_AdsType_ColumnID ON OV_AdColumn (AdsType, ColumnID, isLock);
CREATE INDEX IX_OV_AdColumn_ColumnID_AdsTime ON OV_AdColumn (ColumnID, AdsTime);
CREATE INDEX IX_OV_AdColumn_AdsTime ON OV_AdColumn (AdsTime);

-- Polls.
CREATE TABLE OV_Vote (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    topic       text    DEFAULT '',
    Choose_1    text    DEFAULT '',
    Choose_2    text    DEFAULT '',
    Choose_3    text    DEFAULT '',
    Choose_4    text    DEFAULT '',
    Choose_5    text    DEFAULT '',
    ChooseNum_1 integer DEFAULT 0,
    ChooseNum_2 integer DEFAULT 0,
    ChooseNum_3 integer DEFAULT 0,
    ChooseNum_4 integer DEFAULT 0,
    ChooseNum_5 integer DEFAULT 0,
    VoteNum     integer DEFAULT 0,   -- total votes
    VoteType    integer DEFAULT 0,   -- 0 single choice, 1 multiple choice
    bgcolor     text    DEFAULT 'FFFFFF',
    FontSize    integer DEFAULT 12,  -- px
    FontColor   text    DEFAULT '000000',
    VoteTime    datetime DEFAULT (datetime('now', 'localtime')),
    isLock      integer DEFAULT 0
);

-- Site announcements.
CREATE TABLE OV_Message (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    title    text    DEFAULT '',
    content  text    DEFAULT '',
    writer   text    DEFAULT '',
    statid   integer DEFAULT 0,      -- 0 every home page, 1 software, 2 articles
    postime  datetime DEFAULT (datetime('now', 'localtime')),
    hits     integer DEFAULT 0,
    isTop    integer DEFAULT 0,
    isUpdate integer DEFAULT 0
);
CREATE INDEX IX_OV_Message_statid_postime ON OV_Message (statid, postime);
CREATE INDEX IX_OV_Message_postime ON OV_Message (postime);

-- Friend links.
CREATE TABLE OV_Link (
    linkid   INTEGER PRIMARY KEY AUTOINCREMENT, -- orders the lists
    Linkname text    DEFAULT '',
    readme   text    DEFAULT '',
    lurl     text    DEFAULT '',     -- address
    logo     text    DEFAULT '',     -- logo address
    islogo   integer DEFAULT 0,      -- shown as a logo
    isLock   integer DEFAULT 0
);
CREATE INDEX IX_OV_Link_islogo_isLock ON OV_Link (islogo, isLock, linkid);

-- Site members.
CREATE TABLE OV_User (
    userid   INTEGER PRIMARY KEY AUTOINCREMENT,
    username text    DEFAULT '',
    password text    DEFAULT '',
    Grades   integer DEFAULT 0,      -- member group grade (OV_UserGroup.Grades)
    RegTime  datetime DEFAULT (datetime('now', 'localtime'))
);

-- Member groups.
CREATE TABLE OV_UserGroup (
    groupid   INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupName text    DEFAULT '',
    Grades    integer DEFAULT 0      -- value that OV_SoftInfo.isMember refers to
);

-- Applied schema versions.
CREATE TABLE OV_SchemaVersion (
    version integer PRIMARY KEY,
    applied datetime DEFAULT (datetime('now', 'localtime'))
);

INSERT INTO OV_SchemaVersion (version) VALUES (1);
