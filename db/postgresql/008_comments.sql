-- Visitors' comments: whether a comment is shown (isPass; those stored
-- before comments waited for approval stay shown) and the address it came
-- from. The pages read a record's shown comments newest first; the back
-- end lists every comment newest first.
ALTER TABLE OV_SoftEssay ADD COLUMN IF NOT EXISTS isPass integer DEFAULT 1;
ALTER TABLE OV_SoftEssay ADD COLUMN IF NOT EXISTS ip text DEFAULT '';
ALTER TABLE OV_ArticleEssay ADD COLUMN IF NOT EXISTS isPass integer DEFAULT 1;
ALTER TABLE OV_ArticleEssay ADD COLUMN IF NOT EXISTS ip text DEFAULT '';
CREATE INDEX IF NOT EXISTS IX_OV_SoftEssay_softid_isPass ON OV_SoftEssay (softid, isPass, ID);
CREATE INDEX IF NOT EXISTS IX_OV_SoftEssay_postime ON OV_SoftEssay (postime);
CREATE INDEX IF NOT EXISTS IX_OV_ArticleEssay_ArticleID_isPass ON OV_ArticleEssay (ArticleID, isPass, ID);
CREATE INDEX IF NOT EXISTS IX_OV_ArticleEssay_postime ON OV_ArticleEssay (postime);

-- The default skin of a site made before comments could be written: the
-- software and article pages get the comment form under their comments, and
-- the style sheet its rules. A page template that was changed there keeps
-- it as it is.
UPDATE OV_Template SET temp_softinfo = replace(temp_softinfo,
    '<div class="body essay">{$EssayInfo}</div></div>',
    '<div class="body essay">{$EssayInfo}</div>{$CommentForm}</div>')
    WHERE temp_softinfo NOT LIKE '%{$CommentForm}%';
UPDATE OV_Template SET temp_article = replace(temp_article,
    '<div class="body essay">{$ArticleEssay}</div></div>',
    '<div class="body essay">{$ArticleEssay}</div>{$CommentForm}</div>')
    WHERE temp_article NOT LIKE '%{$CommentForm}%';
UPDATE OV_Template SET Style_CSS = replace(Style_CSS, '.shot{text-align:center}.essay{line-height:1.9;color:#444}',
    '.shot{text-align:center}.essay{line-height:1.9;color:#444}
.essay-count{color:#666;margin-bottom:4px}.comment-form{padding:8px 10px;border-top:1px dashed #e3e3e3}
.comment-form p{margin:0 0 6px}.comment-form textarea{width:100%;box-sizing:border-box;font-size:12px}
.comment-form img{vertical-align:middle;cursor:pointer}.comment-note{color:#999}')
    WHERE Style_CSS NOT LIKE '%.comment-form%';

INSERT INTO OV_SchemaVersion (version) VALUES (8);
