-- Indexes that match the orders of the dynamic category pages: the rows of a
-- category (by its root or its own id) outside the recycle bin, in the
-- order the page shows them, so a page reads only its own rows and the
-- count reads one index range.

CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_rootid_list_SoftTime ON OV_SoftInfo (rootid, isLock, isTop, SoftTime, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_rootid_list_Hits ON OV_SoftInfo (rootid, isLock, isTop, Hits, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_rootid_list_SoftName ON OV_SoftInfo (rootid, isLock, isTop, SoftName, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_rootid_list_SoftSize ON OV_SoftInfo (rootid, isLock, isTop, SoftSize, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_sortid_list_SoftTime ON OV_SoftInfo (sortid, isLock, isTop, SoftTime, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_sortid_list_Hits ON OV_SoftInfo (sortid, isLock, isTop, Hits, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_sortid_list_SoftName ON OV_SoftInfo (sortid, isLock, isTop, SoftName, softid);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_sortid_list_SoftSize ON OV_SoftInfo (sortid, isLock, isTop, SoftSize, softid);
CREATE INDEX IF NOT EXISTS IX_OV_Article_rootid_list_InfoTime ON OV_Article (rootid, isLock, isTop, InfoTime, ID);
CREATE INDEX IF NOT EXISTS IX_OV_Article_rootid_list_Hits ON OV_Article (rootid, isLock, isTop, Hits, ID);
CREATE INDEX IF NOT EXISTS IX_OV_Article_rootid_list_title ON OV_Article (rootid, isLock, isTop, title, ID);
CREATE INDEX IF NOT EXISTS IX_OV_Article_classid_list_InfoTime ON OV_Article (classid, isLock, isTop, InfoTime, ID);
CREATE INDEX IF NOT EXISTS IX_OV_Article_classid_list_Hits ON OV_Article (classid, isLock, isTop, Hits, ID);
CREATE INDEX IF NOT EXISTS IX_OV_Article_classid_list_title ON OV_Article (classid, isLock, isTop, title, ID);

-- The site-wide lists: most downloaded or read first, and the recommended ones.
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_list_Hits ON OV_SoftInfo (Hits, SoftTime, softid);
CREATE INDEX IF NOT EXISTS IX_OV_Article_list_Hits ON OV_Article (Hits, InfoTime, ID);
CREATE INDEX IF NOT EXISTS IX_OV_SoftInfo_isCommend_list ON OV_SoftInfo (isCommend, isLock, isTop, SoftTime, softid);
CREATE INDEX IF NOT EXISTS IX_OV_Article_isCommend_list ON OV_Article (isCommend, isLock, isTop, InfoTime, ID);

INSERT INTO OV_SchemaVersion (version) VALUES (4);
