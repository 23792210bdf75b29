-- Visitor accounts: an address to write to, the group the member belongs to
-- (its grade is what a record's isMember asks for), points to spend on
-- records that cost some, whether the account is locked or still waits for
-- approval, and the last sign-in. Names are unique without regard to letter
-- case; names an older site holds twice keep their accounts under the name
-- and "#" with the account's number. OV_DownLog: what members downloaded
-- (one row per member, record and day, with the points it took) and the
-- points an administrator gave or took (record 0).
ALTER TABLE OV_User ADD COLUMN email text DEFAULT '';
ALTER TABLE OV_User ADD COLUMN groupid integer DEFAULT 0;
ALTER TABLE OV_User ADD COLUMN points integer DEFAULT 0;
ALTER TABLE OV_User ADD COLUMN isLock integer DEFAULT 0;
ALTER TABLE OV_User ADD COLUMN isPass integer DEFAULT 1;
ALTER TABLE OV_User ADD COLUMN LastLogin datetime;
ALTER TABLE OV_User ADD COLUMN LastLoginIP text DEFAULT '';
ALTER TABLE OV_User ADD COLUMN RegIP text DEFAULT '';
UPDATE OV_User SET groupid = coalesce((SELECT min(g.groupid) FROM OV_UserGroup g WHERE g.Grades = OV_User.Grades), 0);
UPDATE OV_User SET username = username || '#' || userid
    WHERE EXISTS (SELECT 1 FROM OV_User o WHERE lower(o.username) = lower(OV_User.username) AND o.userid < OV_User.userid);
CREATE UNIQUE INDEX IF NOT EXISTS UX_OV_User_username ON OV_User (lower(username));
CREATE INDEX IF NOT EXISTS IX_OV_User_groupid ON OV_User (groupid);

CREATE TABLE IF NOT EXISTS OV_DownLog (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    userid  integer NOT NULL,
    softid  integer NOT NULL,
    points  integer DEFAULT 0,
    LogDay  text    NOT NULL,
    LogTime datetime DEFAULT (datetime('now', 'localtime')),
    ip      text    DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS UX_OV_DownLog_day ON OV_DownLog (userid, softid, LogDay) WHERE softid > 0;
CREATE INDEX IF NOT EXISTS IX_OV_DownLog_userid ON OV_DownLog (userid, id);

-- The default skin of an older site gets the members' sign-in box in its
-- top menu, and the box's rules; a site-wide template that was changed
-- there keeps it as it is.
UPDATE OV_Template SET Main_Style = replace(Main_Style, '<div class="topmenu">{$TopMeun}</div>',
    '<div class="topmenu"><form class="member-box" action="{$SetupDir}user/login.asp" method="post"><input type="text" name="username" maxlength="20" placeholder="会员名"><input type="password" name="password" maxlength="64" placeholder="密码"><input type="submit" value="登录"> <a href="{$SetupDir}user/reg.asp">注册</a><a href="{$SetupDir}user/index.asp">会员中心</a></form>{$TopMeun}</div>')
    WHERE Main_Style LIKE '%<div class="page" style="width:{$Width}px">%' AND Main_Style NOT LIKE '%member-box%';
UPDATE OV_Template SET Style_CSS = Style_CSS || '
.member-box{float:right;margin:0}.member-box input{font-size:12px;padding:1px 4px;width:72px;margin-right:3px}
.member-box input[type=submit]{width:auto}.member-form p{margin:0 0 8px}.member-note{color:#999}
.member-history th,.member-history td{padding:3px 6px;border-bottom:1px dashed #eee;text-align:left}
'
    WHERE Main_Style LIKE '%member-box%' AND Style_CSS NOT LIKE '%.member-box%';

-- Pages written before show a skin that now has the box without it: the
-- next publishing run writes them again.
INSERT INTO OV_StaleInput (input, detail)
    SELECT 'skin', '' WHERE EXISTS (SELECT 1 FROM OV_Template WHERE Main_Style LIKE '%member-box%');

INSERT INTO OV_SchemaVersion (version) VALUES (13);
