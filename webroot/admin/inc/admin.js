// Back-end page helpers: the pop-up menu of the page head (div#popmenu),
// folding of the menu groups in the left frame, the check boxes of the lists
// and the keys and buttons of the forms. No text is ever taken from the
// address or the page and written back as markup.
(function () {
  var hideTimer = null;

  function popmenu() { return document.getElementById("popmenu"); }

  // Keeps the pop-up open while the pointer is on it.
  window.clearhidemenu = function () {
    if (hideTimer) { clearTimeout(hideTimer); hideTimer = null; }
  };

  window.hidemenu = function () {
    var menu = popmenu();
    if (menu) menu.style.visibility = "hidden";
  };

  // Marks the menu entry under the pointer.
  window.highlightmenu = function (e, state) {
    var target = e.target || e.srcElement;
    while (target && target.tagName !== "A" && target !== popmenu()) target = target.parentNode;
    if (!target || target.tagName !== "A") return;
    target.className = state === "on" ? "menuitems-on" : "";
  };

  // Hides the pop-up shortly after the pointer has left it for good.
  window.dynamichide = function (e) {
    var menu = popmenu();
    var to = e.relatedTarget || e.toElement;
    while (to && to !== menu) to = to.parentNode;
    if (to === menu) return;
    window.clearhidemenu();
    hideTimer = setTimeout(window.hidemenu, 300);
  };

  // Opens the pop-up below the element `anchor` with the given links:
  // an array of [text, address] pairs.
  window.showmenu = function (anchor, links) {
    var menu = popmenu();
    if (!menu) return;
    while (menu.firstChild) menu.removeChild(menu.firstChild);
    for (var i = 0; i < links.length; i++) {
      var a = document.createElement("a");
      a.href = links[i][1];
      a.target = "main";
      a.appendChild(document.createTextNode(links[i][0]));
      menu.appendChild(a);
    }
    var rect = anchor.getBoundingClientRect();
    menu.style.left = (rect.left + window.pageXOffset) + "px";
    menu.style.top = (rect.bottom + window.pageYOffset) + "px";
    menu.style.visibility = "visible";
    window.clearhidemenu();
  };

  // Folds or unfolds one group of the left menu.
  window.togglemenu = function (id) {
    var group = document.getElementById(id);
    if (group) group.style.display = group.style.display === "none" ? "" : "none";
  };

  // The row check boxes of a list form: those named `field`, or every one
  // but the "chkall" box itself.
  function rowBoxes(form, field) {
    var boxes = [];
    if (!form) return boxes;
    for (var i = 0; i < form.elements.length; i++) {
      var e = form.elements[i];
      if (e.type === "checkbox" && e.name !== "chkall" && (!field || e.name === field)) boxes.push(e);
    }
    return boxes;
  }

  // Ticks or clears every row as the form's "chkall" box says.
  window.CheckAll = function (form, field) {
    var all = form && form.elements.namedItem("chkall");
    rowBoxes(form, field).forEach(function (box) { box.checked = all ? all.checked : !box.checked; });
  };

  // Flips every row of the list.
  window.ToggleAll = function (form, field) {
    rowBoxes(form, field).forEach(function (box) { box.checked = !box.checked; });
  };

  // Ctrl+Enter sends the form being typed in (or the page's form "myform"),
  // through its submit handlers.
  window.CtrlEnter = function (e) {
    e = e || window.event;
    if (!e || !e.ctrlKey || (e.key !== "Enter" && e.keyCode !== 13)) return;
    var target = e.target || e.srcElement;
    var form = (target && target.form) || document.forms.myform;
    if (!form) return;
    if (e.preventDefault) e.preventDefault();  // no second, implicit submission
    if (form.requestSubmit) form.requestSubmit(); else form.submit();
  };

  // The text of a form's body: the rich-text editor's when it is on the page.
  function bodyText(form) {
    if (window.WBTB_bLoad && typeof window.WBTB_html === "function") return window.WBTB_html();
    var field = form && form.elements.namedItem("content1");
    return field ? field.value : "";
  }

  window.checklength = function (theform) {
    // The file is served as GB2312: its Chinese texts are written as escapes.
    alert("\u60a8\u7684\u5185\u5bb9\u76ee\u524d\u6709 " + bodyText(theform).length + " \u5b57\u8282\u3002");
  };

  // Empties the body of the form "myform" (and the editor) and gives the
  // page the focus again.
  window.ClearReset = function () {
    var form = document.forms.myform;
    var field = form && form.elements.namedItem("content1");
    if (field) field.value = "";
    var frame = document.getElementById("WBTB_Composition");
    if (window.WBTB_bLoad && frame && frame.contentDocument) frame.contentDocument.body.innerHTML = "";
    window.focus();
  };

  // A link marked data-post changes something: it is sent as a POST that
  // carries the page's form token (meta ov-token), never as a plain GET. The
  // link's own onclick (a confirmation) runs first and may cancel it.
  document.addEventListener("click", function (e) {
    var link = e.target;
    while (link && link.tagName !== "A") link = link.parentNode;
    if (!link || e.defaultPrevented || !link.hasAttribute("data-post")) return;
    e.preventDefault();
    var form = document.createElement("form");
    form.method = "post";
    form.action = link.href;
    if (link.target) form.target = link.target;
    var meta = document.querySelector("meta[name=ov-token]");
    var token = document.createElement("input");
    token.type = "hidden";
    token.name = "ov_token";
    token.value = meta ? meta.content : "";
    form.appendChild(token);
    document.body.appendChild(form);
    form.submit();
  });

  // Opens `url` in a small window of its own (the file manager's editor).
  window.openScript = function (url, width, height) {
    window.open(url, "", "width=" + width + ",height=" + height + ",resizable=yes,scrollbars=yes");
  };

  // Makes the text area with id `id` `rows` rows taller (or shorter, when
  // negative), never below 5 rows.
  window.admin_Size = function (rows, id) {
    var area = document.getElementById(id);
    if (area) area.rows = Math.max(5, area.rows + rows);
  };
})();
