-- The default skin of a site made before it fitted a phone: its style sheet
-- gets the phone rules, then its head the viewport tag (only with the rules:
-- without them the tag would leave a phone a fixed-width page to scroll
-- sideways). A skin whose head was changed, or whose sheet has phone rules
-- of its own, is left as it is.
UPDATE OV_Template SET Style_CSS = Style_CSS || '
/* phones: one column as wide as the screen and larger text; a wide table scrolls inside its box */
@media (max-width:640px){
body{font-size:14px;overflow-wrap:anywhere}
.page{width:auto!important;max-width:100%;box-shadow:none}
.top{height:auto;padding:8px 10px;flex-wrap:wrap;gap:6px 10px}.top .logo{font-size:20px}.top>div{max-width:100%}
.top-search{display:flex;flex:1 1 100%}.top-search input[type=text]{flex:1;width:auto;min-width:0}
.top-search input,.search-form input,.search-form select,.comment-form input,.comment-form textarea{font-size:16px;max-width:100%;box-sizing:border-box}
.topmenu,.nav,.stats,.main,.foot{padding-left:10px;padding-right:10px}
.soft,.home,.home-cols{display:block}.soft-side,.home-side{width:auto}
.cmd,.sl-row,.hot-row{flex-wrap:wrap}.cmd-main,.sl-body,.hot-row span.n{flex:1 1 100%}.sl-meta>span{white-space:normal}
table.tablestyle,table.tablestyle>tbody,table.tablestyle>tbody>tr,td.tdstyle{display:block;width:auto;margin:0}td.tdstyle .box{margin:0 0 12px}
table.soft-info,table.soft-info>tbody{display:block}table.soft-info tr{display:flex;flex-wrap:wrap}
table.soft-info th,table.soft-info td{display:block;box-sizing:border-box;width:calc(100% - 86px)}
table.soft-info th{width:86px;text-align:left}table.soft-info td.soft-pic{width:100%}
table.list,table.soft-info,table.tablestyle,.pagebar table,.friend table{font-size:inherit}
.box,.friend{overflow-x:auto}table.list th,table.list td{white-space:nowrap}.readme table{overflow-wrap:normal}
img,object,embed,iframe,video{max-width:100%}img{height:auto}
.success{width:auto;margin:20px 0}
}
'
    WHERE Main_Style LIKE '%<meta http-equiv="Content-Type" content="text/html; charset=gb2312">%'
      AND Main_Style LIKE '%<div class="page" style="width:{$Width}px">%'
      AND Main_Style NOT LIKE '%name="viewport"%' AND Style_CSS NOT LIKE '%max-width:640px%';
UPDATE OV_Template SET Main_Style = replace(Main_Style,
    '<meta http-equiv="Content-Type" content="text/html; charset=gb2312">',
    '<meta http-equiv="Content-Type" content="text/html; charset=gb2312">' || char(13, 10) ||
    '<meta name="viewport" content="width=device-width, initial-scale=1">')
    WHERE Main_Style LIKE '%<div class="page" style="width:{$Width}px">%'
      AND Main_Style NOT LIKE '%name="viewport"%' AND Style_CSS LIKE '%max-width:640px%';

INSERT INTO OV_SchemaVersion (version) VALUES (9);
