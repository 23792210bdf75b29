// The rich-text editor of the back-end forms.
//
// The page carries the editor markup: toolbars whose buttons call the WBTB_
// functions below, the editing frame WBTB_Composition, the hidden field
// `richtext` and the three mode tabs. The editing frame is a sandboxed document
// (same origin, no script) in design mode, so markup typed or pasted in HTML
// mode never runs script in the back end.
//
// Where the edited HTML goes (WBTB_CopyData(id)): the forms hold the start text
// in a hidden field with the id passed to WBTB_InitDocument ("Body" on the
// article form, "body" on the announcement form; both are the field
// `content1`), and that field is what the form's page reads. The HTML is
// written into that field, into the hidden field `richtext` and, when the form
// has one, into its field named "Content". It is copied whenever the text
// changes, when the frame loses focus and, before any submit handler of the
// page runs, when the form is sent, so nothing typed is lost even if the
// editor never lost focus.
//
// Dialogs (link, image, table, ...) are pages under dialogs/ shown in a frame
// above the page; they hand back plain values and this script builds the
// elements with DOM calls, so a value never becomes markup or script. Links
// accept only http:, https:, mailto:, ftp: or site-relative addresses; images
// and media only http:, https: or site-relative ones.

var editor;
var Vellox_bIsNC = false;
var WBTB_bLoad = false;
var WBTB_bTextMode = false;

var WBTB_state = {
  fieldId: '',
  started: false,
  areaHeight: 0,
  source: null,      // the text area of the HTML mode
  preview: null,     // the frame of the preview
  savedRange: null,  // the selection while a dialog is open
  dialog: null,      // { layer, handler }
  base: (function () {
    var script = document.currentScript;
    return script ? new URL('.', script.src).href : new URL('Editor/', document.baseURI).href;
  })()
};

// ---- the editing document -------------------------------------------------

function WBTB_doc() {
  var frame = document.getElementById('WBTB_Composition');
  return frame ? frame.contentDocument : null;
}

function WBTB_field(id) {
  return document.getElementById(id) || document.getElementById(id.toLowerCase());
}

function WBTB_InitDocument(fieldId, charset) {
  if (WBTB_state.started) return;
  WBTB_state.started = true;
  WBTB_state.fieldId = fieldId;
  var frame = document.getElementById('WBTB_Composition');
  var field = WBTB_field(fieldId);
  var start = field ? field.value : '';
  frame.addEventListener('load', function onLoad() {
    frame.removeEventListener('load', onLoad);
    var doc = frame.contentDocument;
    doc.body.innerHTML = start;
    doc.designMode = 'on';
    doc.addEventListener('input', function () { WBTB_CopyData(fieldId); });
    doc.addEventListener('keyup', function () { WBTB_CopyData(fieldId); });
    frame.contentWindow.addEventListener('blur', function () { WBTB_CopyData(fieldId); });
    WBTB_bLoad = true;
    WBTB_CopyData(fieldId);
  });
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.srcdoc = '<!DOCTYPE html><html><head><meta charset="utf-8"><style>' +
    'body{font-size:9pt;margin:5px;word-wrap:break-word}' +
    '.quote{margin:5px 20px;border:1px solid #ccc;padding:5px;background:#f3f3f3}' +
    '.code{margin:5px 20px;border:1px dashed #999;padding:5px;font-family:monospace;white-space:pre-wrap}' +
    'table{border-collapse:collapse}td{border:1px dotted #bbb;min-width:20px}' +
    '</style></head><body></body></html>';
  WBTB_setupArea(frame);
  WBTB_hookForm(fieldId);
}

// The HTML source area and the preview frame sit beside the editing frame.
function WBTB_setupArea(frame) {
  var cell = frame.parentNode;
  var toolbars = document.getElementById('WBTB_Toolbars');
  var container = document.getElementById('WBTB_Container');
  var tabsHeight = 30;
  WBTB_state.areaHeight = Math.max(150,
    parseInt(container.getAttribute('height'), 10) - toolbars.offsetHeight - tabsHeight);

  var source = document.createElement('textarea');
  source.id = 'WBTB_Source';
  source.className = 'WBTB_Source';
  source.style.display = 'none';
  source.addEventListener('input', function () { WBTB_CopyData(WBTB_state.fieldId); });
  cell.appendChild(source);
  WBTB_state.source = source;

  var preview = document.createElement('iframe');
  preview.id = 'WBTB_Preview';
  preview.className = 'WBTB_Composition';
  preview.setAttribute('sandbox', '');
  preview.setAttribute('frameborder', '0');
  preview.style.display = 'none';
  cell.appendChild(preview);
  WBTB_state.preview = preview;
  WBTB_applyHeight();

  // The design and HTML tabs also leave the preview.
  ['WBTB_TabDesign', 'WBTB_TabHtml'].forEach(function (id) {
    document.getElementById(id).addEventListener('click', WBTB_closePreview);
  });
}

function WBTB_applyHeight() {
  var h = WBTB_state.areaHeight + 'px';
  [document.getElementById('WBTB_Composition'), WBTB_state.source, WBTB_state.preview].forEach(function (el) {
    el.style.height = h;
  });
}

function WBTB_hookForm(fieldId) {
  var form = document.getElementById('WBTB_Container').closest('form');
  if (!form) return;
  // Capture on the document runs before the form's own onsubmit check.
  document.addEventListener('submit', function (e) {
    if (e.target === form) WBTB_CopyData(fieldId);
  }, true);
  // form.submit() fires no submit event; the form data event still comes.
  form.addEventListener('formdata', function (e) {
    var html = WBTB_html();
    WBTB_CopyData(fieldId);
    e.formData.set('richtext', html);
    var field = WBTB_field(fieldId);
    if (field && field.name) e.formData.set(field.name, html);
    if (form.elements.namedItem('Content')) e.formData.set('Content', html);
  });
}

// The edited HTML, from whichever mode is showing.
function WBTB_html() {
  if (WBTB_bTextMode) return WBTB_state.source.value;
  var doc = WBTB_doc();
  return doc && doc.body ? doc.body.innerHTML : '';
}

function WBTB_CopyData(fieldId) {
  if (!WBTB_bLoad) return;
  var html = WBTB_html();
  var targets = [document.getElementById('richtext'), WBTB_field(fieldId || WBTB_state.fieldId)];
  var form = document.getElementById('WBTB_Container').closest('form');
  var content = form ? form.elements.namedItem('Content') : document.getElementsByName('Content')[0];
  if (content && content.nodeType === 1) targets.push(content);
  targets.forEach(function (el) { if (el) el.value = html; });
}

// ---- modes, preview and size ------------------------------------------------

function WBTB_setTabs(on) {
  ['WBTB_TabDesign', 'WBTB_TabHtml', 'WBTB_TabView'].forEach(function (id) {
    document.getElementById(id).className = id === on ? 'WBTB_TabOn' : 'WBTB_TabOff';
  });
}

function WBTB_showArea(which) {
  document.getElementById('WBTB_Composition').style.display = which === 'design' ? '' : 'none';
  WBTB_state.source.style.display = which === 'html' ? '' : 'none';
  WBTB_state.preview.style.display = which === 'view' ? '' : 'none';
  document.getElementById('WBTB_Toolbars').style.visibility = which === 'design' ? '' : 'hidden';
}

function WBTB_setMode() {
  if (!WBTB_bLoad) return;
  var doc = WBTB_doc();
  if (WBTB_bTextMode) {
    doc.body.innerHTML = WBTB_state.source.value;
    WBTB_bTextMode = false;
  } else {
    WBTB_state.source.value = doc.body.innerHTML;
    WBTB_bTextMode = true;
  }
  WBTB_closePreview();
  WBTB_CopyData(WBTB_state.fieldId);
}

function WBTB_closePreview() {
  var mode = WBTB_bTextMode ? 'html' : 'design';
  WBTB_showArea(mode);
  WBTB_setTabs(WBTB_bTextMode ? 'WBTB_TabHtml' : 'WBTB_TabDesign');
  if (mode === 'design') WBTB_focus();
  else WBTB_state.source.focus();
}

// The preview frame runs no script: the text is shown as the site will show it.
function WBTB_View() {
  if (!WBTB_bLoad) return;
  WBTB_state.preview.srcdoc = '<!DOCTYPE html><html><head><meta charset="utf-8">' +
    '<style>body{font-size:9pt;margin:5px}</style></head><body>' + WBTB_html() + '</body></html>';
  WBTB_showArea('view');
  WBTB_setTabs('WBTB_TabView');
}

function WBTB_Size(change) {
  if (!WBTB_bLoad || WBTB_state.areaHeight + change < 100) return;
  WBTB_state.areaHeight += change;
  var container = document.getElementById('WBTB_Container');
  container.setAttribute('height', String(parseInt(container.getAttribute('height'), 10) + change));
  WBTB_applyHeight();
}

// ---- commands ----------------------------------------------------------------

function WBTB_focus() {
  var frame = document.getElementById('WBTB_Composition');
  if (frame && frame.contentWindow) frame.contentWindow.focus();
}

function WBTB_ready() {
  if (!WBTB_bLoad) return false;
  if (WBTB_bTextMode) {
    alert('\u8bf7\u5148\u5207\u6362\u5230\u8bbe\u8ba1\u6a21\u5f0f\uff0c\u518d\u4f7f\u7528\u7f16\u8f91\u529f\u80fd\u3002');
    return false;
  }
  return true;
}

function WBTB_exec(command, value) {
  WBTB_focus();
  var ok = false;
  try {
    ok = WBTB_doc().execCommand(command, false, value === undefined ? null : value);
  } catch (e) {
    ok = false;
  }
  WBTB_CopyData(WBTB_state.fieldId);
  return ok;
}

function WBTB_format(command, value) {
  if (!WBTB_ready()) return;
  if (command === 'fontsize' || command === 'fontname') {
    if (!value) return;
  }
  WBTB_exec(command, value);
}

// The clipboard commands are often refused to scripts; the keys still work.
var WBTB_clipboardKeys = { cut: 'Ctrl+X', copy: 'Ctrl+C', paste: 'Ctrl+V' };

function WBTB_format1(command) {
  if (!WBTB_ready()) return;
  var ok = WBTB_exec(command);
  var key = WBTB_clipboardKeys[command.toLowerCase()];
  if (!ok && key) alert('\u6d4f\u89c8\u5668\u4e0d\u5141\u8bb8\u811a\u672c\u4f7f\u7528\u526a\u8d34\u677f\uff0c\u8bf7\u4f7f\u7528\u952e\u76d8 ' + key + '\u3002');
}

function WBTB_doSelectClick(command, select) {
  var value = select.options[select.selectedIndex].value;
  select.selectedIndex = 0;
  if (!WBTB_ready() || !value) return;
  WBTB_exec(command, value);
}

function WBTB_InsertSymbol(text) {
  if (!WBTB_ready()) return;
  WBTB_exec('insertText', text);
}

function WBTB_foreColor() { WBTB_colorDialog('foreColor'); }
function WBTB_backColor() { WBTB_colorDialog('hiliteColor'); }

function WBTB_colorDialog(command) {
  WBTB_openDialog('color', {}, function (v) {
    if (!/^#[0-9a-fA-F]{6}$/.test(v.color || '')) return '\u8bf7\u9009\u62e9\u989c\u8272\u3002';
    WBTB_exec(command, v.color);
  });
}

// Wraps the selection in fixed markup of the toolbar (quote block).
function WBTB_specialtype(open, close) {
  if (!WBTB_ready()) return;
  WBTB_exec('insertHTML', open + (WBTB_selectionHtml() || '&nbsp;') + close);
}

function WBTB_selectionHtml() {
  var sel = WBTB_doc().getSelection();
  if (!sel || sel.rangeCount === 0) return '';
  var box = WBTB_doc().createElement('div');
  box.appendChild(sel.getRangeAt(0).cloneContents());
  return box.innerHTML;
}

function WBTB_selectionText() {
  var sel = WBTB_doc().getSelection();
  return sel ? sel.toString() : '';
}

// Keeps only the text: every line of the edited text becomes a line.
function WBTB_CleanAllHtm() {
  if (!WBTB_ready()) return;
  var body = WBTB_doc().body;
  var lines = body.innerText.split('\n');
  body.replaceChildren();
  lines.forEach(function (line, i) {
    if (i > 0) body.appendChild(WBTB_doc().createElement('br'));
    body.appendChild(WBTB_doc().createTextNode(line));
  });
  WBTB_CopyData(WBTB_state.fieldId);
}

// ---- tables --------------------------------------------------------------------

function WBTB_currentCell() {
  var sel = WBTB_doc().getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  var node = sel.getRangeAt(0).startContainer;
  if (node.nodeType !== 1) node = node.parentNode;
  return node ? node.closest('td,th') : null;
}

function WBTB_tableEdit(change) {
  if (!WBTB_ready()) return;
  var cell = WBTB_currentCell();
  if (!cell) {
    alert('\u8bf7\u5148\u628a\u5149\u6807\u653e\u5728\u8868\u683c\u7684\u5355\u5143\u683c\u4e2d\u3002');
    return;
  }
  change(cell, cell.parentNode, cell.closest('table'));
  WBTB_CopyData(WBTB_state.fieldId);
}

function WBTB_InsertRow() {
  WBTB_tableEdit(function (cell, row) {
    var added = row.parentNode.insertRow(row.sectionRowIndex + 1);
    for (var i = 0; i < row.cells.length; i++) added.insertCell(-1).innerHTML = '&nbsp;';
  });
}

function WBTB_DeleteRow() {
  WBTB_tableEdit(function (cell, row, table) {
    row.remove();
    if (table.rows.length === 0) table.remove();
  });
}

function WBTB_InsertColumn() {
  WBTB_tableEdit(function (cell, row, table) {
    var index = cell.cellIndex;
    Array.prototype.forEach.call(table.rows, function (r) {
      r.insertCell(Math.min(index + 1, r.cells.length)).innerHTML = '&nbsp;';
    });
  });
}

function WBTB_DeleteColumn() {
  WBTB_tableEdit(function (cell, row, table) {
    var index = cell.cellIndex;
    Array.prototype.slice.call(table.rows).forEach(function (r) {
      if (index < r.cells.length) r.deleteCell(index);
      if (r.cells.length === 0) r.remove();
    });
    if (table.rows.length === 0) table.remove();
  });
}

// ---- addresses and building what the dialogs ask for ------------------------------

// A link address: http:, https:, mailto:, ftp: or one without a scheme (site-relative).
// Media addresses: http:, https: or site-relative only.
var WBTB_linkSchemes = ['http:', 'https:', 'mailto:', 'ftp:'];
var WBTB_mediaSchemes = ['http:', 'https:'];

function WBTB_checkAddress(text, schemes) {
  // As browsers read an address: outer blanks and control characters and
  // any tab or line break go; a backslash or another control character is refused.
  var url = String(text || '').replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  if (!url || /[\u0000-\u001f\u007f\\]/.test(url)) return null;
  var scheme = /^([a-zA-Z][a-zA-Z0-9+.\-]*):/.exec(url);
  if (scheme) return schemes.indexOf(scheme[1].toLowerCase() + ':') >= 0 ? url : null;
  if (url.slice(0, 2) === '//') return null;
  return url;
}

function WBTB_element(tag, attributes, text) {
  var el = WBTB_doc().createElement(tag);
  Object.keys(attributes).forEach(function (name) {
    var value = attributes[name];
    if (value !== undefined && value !== null && value !== '') el.setAttribute(name, String(value));
  });
  if (text) el.textContent = text;
  return el;
}

function WBTB_number(value, low, high) {
  var n = parseInt(value, 10);
  if (isNaN(n)) return '';
  return String(Math.min(high, Math.max(low, n)));
}

function WBTB_size(value) {
  var text = String(value || '').trim();
  return /^\d{1,4}%?$/.test(text) ? text : '';
}

// Puts an element in place of the selection (kept in the undo history).
function WBTB_insertElement(el) {
  WBTB_exec('insertHTML', el.outerHTML);
}

// Site-relative address of the editor's own files (images of the emoticons).
function WBTB_editorPath() {
  return new URL(WBTB_state.base).pathname.replace(/\/admin\/Editor\/$/i, '/Editor/');
}

// ---- dialogs -------------------------------------------------------------------------

// Shows dialogs/<name>.htm above the page. `handler(values)` gets what the
// dialog returns; a text it returns is shown in the dialog, which stays open.
function WBTB_openDialog(name, args, handler) {
  if (!WBTB_ready()) return;
  WBTB_closeDialog();
  var sel = WBTB_doc().getSelection();
  WBTB_state.savedRange = sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
  var layer = document.createElement('div');
  layer.className = 'WBTB_DialogLayer';
  var frame = document.createElement('iframe');
  frame.className = 'WBTB_Dialog';
  frame.id = 'WBTB_Dialog';
  frame.name = 'WBTB_Dialog';
  frame.setAttribute('frameborder', '0');
  frame.src = WBTB_state.base + 'dialogs/' + name + '.htm';
  layer.appendChild(frame);
  document.body.appendChild(layer);
  WBTB_state.dialog = { layer: layer, handler: handler, args: args || {} };
}

function WBTB_dialogArgs() {
  return WBTB_state.dialog ? WBTB_state.dialog.args : {};
}

// Called by dialog.js: values, or null when the dialog was cancelled.
function WBTB_dialogReturn(values) {
  var dialog = WBTB_state.dialog;
  if (!dialog) return '';
  if (values) {
    WBTB_restoreRange();
    var problem = dialog.handler(values);
    if (problem) return problem;
  }
  WBTB_closeDialog();
  WBTB_focus();
  return '';
}

function WBTB_closeDialog() {
  if (WBTB_state.dialog) WBTB_state.dialog.layer.remove();
  WBTB_state.dialog = null;
}

function WBTB_restoreRange() {
  var range = WBTB_state.savedRange;
  WBTB_focus();
  if (!range) return;
  var sel = WBTB_doc().getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

function WBTB_UserDialog(command) {
  if (command !== 'CreateLink') return WBTB_format1(command);
  WBTB_openDialog('link', { text: WBTB_selectionText() }, function (v) {
    var href = WBTB_checkAddress(v.url, WBTB_linkSchemes);
    if (!href) return '\u94fe\u63a5\u5730\u5740\u53ea\u80fd\u4ee5 http:\u3001https:\u3001mailto:\u3001ftp: \u5f00\u5934\uff0c\u6216\u662f\u672c\u7ad9\u7684\u76f8\u5bf9\u5730\u5740\u3002';
    var target = ['_blank', '_self', '_parent', '_top'].indexOf(v.target) >= 0 ? v.target : '';
    var a = WBTB_element('a', { href: href, target: target });
    var html = WBTB_selectionHtml();
    if (html) a.innerHTML = html;
    else a.textContent = v.text || href;
    WBTB_insertElement(a);
  });
}

function WBTB_imageDialog(name, build) {
  WBTB_openDialog(name, { text: WBTB_selectionText() }, function (v) {
    var src = WBTB_checkAddress(v.url, WBTB_mediaSchemes);
    if (!src) return '\u5730\u5740\u53ea\u80fd\u4ee5 http:\u3001https: \u5f00\u5934\uff0c\u6216\u662f\u672c\u7ad9\u7684\u76f8\u5bf9\u5730\u5740\u3002';
    build(src, v);
  });
}

function WBTB_forimg() {
  WBTB_imageDialog('image', function (src, v) {
    var align = ['left', 'right', 'middle', 'top', 'bottom'].indexOf(v.align) >= 0 ? v.align : '';
    WBTB_insertElement(WBTB_element('img', {
      src: src, alt: v.alt, width: WBTB_size(v.width), height: WBTB_size(v.height),
      border: WBTB_number(v.border, 0, 20), align: align
    }));
  });
}

// A block with a background picture around the selection.
function WBTB_forbgpic() {
  WBTB_imageDialog('bgpic', function (src) {
    var div = WBTB_element('div', {});
    var quoted = src.replace(/["'()\s]/g, function (c) {
      return '%' + ('0' + c.charCodeAt(0).toString(16)).slice(-2);
    });
    div.style.backgroundImage = 'url("' + quoted + '")';
    div.innerHTML = WBTB_selectionHtml() || '&nbsp;';
    WBTB_insertElement(div);
  });
}

function WBTB_forfile() {
  WBTB_imageDialog('file', function (src, v) {
    WBTB_insertElement(WBTB_element('a', { href: src, target: '_blank' }, v.text || src));
  });
}

var WBTB_media = {
  swf: { type: 'application/x-shockwave-flash' },
  wmv: { type: 'application/x-mplayer2' },
  rm: { type: 'audio/x-pn-realaudio-plugin' }
};

function WBTB_mediaDialog(kind) {
  WBTB_imageDialog(kind === 'swf' ? 'flash' : 'media', function (src, v) {
    WBTB_insertElement(WBTB_element('embed', {
      src: src, type: WBTB_media[kind].type,
      width: WBTB_size(v.width) || '400', height: WBTB_size(v.height) || '300',
      autostart: kind === 'swf' ? '' : (v.autostart ? 'true' : 'false')
    }));
  });
}

function WBTB_forswf() { WBTB_mediaDialog('swf'); }
function WBTB_forwmv() { WBTB_mediaDialog('wmv'); }
function WBTB_forrm() { WBTB_mediaDialog('rm'); }

function WBTB_fortable() {
  WBTB_openDialog('table', {}, function (v) {
    var rows = parseInt(WBTB_number(v.rows, 1, 100), 10) || 2;
    var cols = parseInt(WBTB_number(v.cols, 1, 50), 10) || 2;
    var table = WBTB_element('table', {
      width: WBTB_size(v.width), border: WBTB_number(v.border, 0, 20),
      cellpadding: WBTB_number(v.cellpadding, 0, 50), cellspacing: WBTB_number(v.cellspacing, 0, 50)
    });
    for (var r = 0; r < rows; r++) {
      var row = table.insertRow(-1);
      for (var c = 0; c < cols; c++) row.insertCell(-1).innerHTML = '&nbsp;';
    }
    WBTB_insertElement(table);
  });
}

function WBTB_foremot() {
  WBTB_openDialog('emoticon', {}, function (v) {
    if (!/^em\d{2}\.gif$/.test(v.emoticon || '')) return '\u8bf7\u9009\u62e9\u8868\u60c5\u3002';
    WBTB_insertElement(WBTB_element('img', { src: WBTB_editorPath() + 'images/emot/' + v.emoticon, alt: '' }));
  });
}

function WBTB_replace() {
  WBTB_openDialog('replace', { text: WBTB_selectionText() }, function (v) {
    if (!v.find) return '\u8bf7\u8f93\u5165\u8981\u67e5\u627e\u7684\u6587\u5b57\u3002';
    var count = WBTB_replaceText(v.find, v.replacement || '', !!v.matchcase);
    WBTB_CopyData(WBTB_state.fieldId);
    alert('\u5171\u66ff\u6362\u4e86 ' + count + ' \u5904\u3002');
  });
}

// Replaces in the text of the document only, never inside tags.
function WBTB_replaceText(find, replacement, matchCase) {
  var doc = WBTB_doc();
  var walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  var pattern = new RegExp(find.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), matchCase ? 'g' : 'gi');
  var count = 0;
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    node.data = node.data.replace(pattern, function () { count++; return replacement; });
  }
  return count;
}

function WBTB_code() {
  WBTB_openDialog('code', { text: WBTB_selectionText() }, function (v) {
    if (!v.code) return '\u8bf7\u8f93\u5165\u4ee3\u7801\u3002';
    WBTB_insertElement(WBTB_element('div', { 'class': 'code' }, v.code));
  });
}

function WBTB_marquee() {
  WBTB_openDialog('marquee', { text: WBTB_selectionText() }, function (v) {
    if (!v.text) return '\u8bf7\u8f93\u5165\u5b57\u5e55\u6587\u5b57\u3002';
    var direction = ['left', 'right', 'up', 'down'].indexOf(v.direction) >= 0 ? v.direction : 'left';
    var behavior = ['scroll', 'slide', 'alternate'].indexOf(v.behavior) >= 0 ? v.behavior : 'scroll';
    WBTB_insertElement(WBTB_element('marquee', {
      direction: direction, behavior: behavior, scrollamount: WBTB_number(v.speed, 1, 50)
    }, v.text));
  });
}
