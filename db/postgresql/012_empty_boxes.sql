-- The default skin of an older site: a box with nothing to show says so
-- (暂无) instead of standing empty, and the lists' tooltips show their
-- facts on lines of their own. Only the default skin (with its phone
-- rules) is changed, and only once.
UPDATE OV_Template SET Style_CSS = Style_CSS || '
.box .body:empty:before{content:"\6682\65E0";color:#999}
'
    WHERE Main_Style LIKE '%<div class="page" style="width:{$Width}px">%' AND Style_CSS LIKE '%max-width:640px%'
      AND Style_CSS NOT LIKE '%.body:empty:before%';
UPDATE OV_Template SET Main_Style = replace(Main_Style, '</body>',
    '<script type="text/javascript">document.addEventListener("mouseover",function(e){' ||
    'for(var n=e.target;n&&n.getAttribute;n=n.parentNode){var t=n.getAttribute("title");' ||
    'if(t&&/<br>/i.test(t)){n.setAttribute("title",t.replace(/<br>/gi,"\n"));break;}}});</script>' || chr(13) || chr(10) ||
    '</body>')
    WHERE Main_Style LIKE '%<div class="page" style="width:{$Width}px">%' AND Style_CSS LIKE '%max-width:640px%'
      AND Main_Style NOT LIKE '%t.replace(/<br>/gi%';

INSERT INTO OV_SchemaVersion (version) VALUES (12);
