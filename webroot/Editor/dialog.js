// What every editor dialog page shares. The page holds a form with the id
// "dialog"; sending it hands the values of its named fields (check boxes as
// true/false) to the editor, which builds the markup. A text the editor sends
// back is a problem with the values: it is shown in #message and the dialog
// stays open. Esc or a button of class "cancel" closes the dialog.
var WBTB_Dialog = (function () {
  var host = window.parent !== window ? window.parent : null;

  function hand(values) {
    var problem = host && host.WBTB_dialogReturn ? host.WBTB_dialogReturn(values) : '';
    var message = document.getElementById('message');
    if (message) message.textContent = problem || '';
  }

  function values(form) {
    var result = {};
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name) return;
      if (el.type === 'checkbox') result[el.name] = el.checked;
      else if (el.type === 'radio') { if (el.checked) result[el.name] = el.value; }
      else if (el.type !== 'file') result[el.name] = el.value;
    });
    return result;
  }

  // The editing page's address of a back-end page (the upload page).
  function pageAddress(relative) {
    return new URL(relative, host ? host.document.baseURI : document.baseURI).href;
  }

  // The colour table: 6 steps of each primary, 18 columns.
  function palette(table) {
    var steps = ['00', '33', '66', '99', 'CC', 'FF'];
    var row = null;
    var n = 0;
    steps.forEach(function (r) {
      steps.forEach(function (g) {
        steps.forEach(function (b) {
          if (n++ % 18 === 0) row = table.insertRow(-1);
          var cell = row.insertCell(-1);
          cell.style.backgroundColor = '#' + r + g + b;
          cell.title = '#' + r + g + b;
          cell.setAttribute('data-name', 'color');
          cell.setAttribute('data-pick', '#' + r + g + b);
        });
      });
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    var table = document.getElementById('palette');
    if (table) palette(table);
    var form = document.getElementById('dialog');
    var args = host && host.WBTB_dialogArgs ? host.WBTB_dialogArgs() : {};
    if (form) {
      form.addEventListener('submit', function (e) {
        e.preventDefault();
        hand(values(form));
      });
      // Fields named "text" start with the selected text of the editor.
      if (form.elements.text && args.text) form.elements.text.value = args.text;
      var first = form.querySelector('input[type=text],textarea');
      if (first) first.focus();
    }
    Array.prototype.forEach.call(document.querySelectorAll('.cancel'), function (button) {
      button.addEventListener('click', function () { hand(null); });
    });
    Array.prototype.forEach.call(document.querySelectorAll('.upload_frame'), function (frame) {
      frame.src = pageAddress(frame.getAttribute('data-page'));
    });
    Array.prototype.forEach.call(document.querySelectorAll('.upload_button'), function (button) {
      button.addEventListener('click', function () {
        var frame = document.querySelector('.upload_frame');
        var upload = frame && frame.contentDocument && frame.contentDocument.forms.myform;
        if (upload) upload.submit();  // the frame's own check runs first
      });
    });
    Array.prototype.forEach.call(document.querySelectorAll('[data-pick]'), function (cell) {
      cell.addEventListener('click', function () {
        var pick = {};
        pick[cell.getAttribute('data-name')] = cell.getAttribute('data-pick');
        hand(pick);
      });
    });
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') hand(null);
  });

  // The upload frame (the back end's upload page) talks to the dialog
  // through these: it is ready, it refused a file, it stored one.
  function say(text) {
    var message = document.getElementById('message');
    if (message) message.textContent = text;
  }
  window.UploadLoaded = function () {
    Array.prototype.forEach.call(document.querySelectorAll('.upload_button'), function (b) { b.disabled = false; });
  };
  window.UploadError = function (text) { say(text); };
  window.UploadSaved = function (path) {
    var form = document.getElementById('dialog');
    if (form && form.elements.url) form.elements.url.value = path;
    say('上传成功：' + path);
  };

  return { hand: hand };
})();

// Whether the extension of `path` is one of `list` ("gif|jpg"), in any case.
function IsExt(path, list) {
  var dot = String(path).lastIndexOf('.');
  if (dot < 0) return false;
  var ext = String(path).substr(dot + 1).toLowerCase();
  return ('|' + String(list).toLowerCase() + '|').indexOf('|' + ext + '|') >= 0;
}
