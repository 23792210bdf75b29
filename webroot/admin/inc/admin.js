// Back-end page helpers: the pop-up menu of the page head (div#popmenu) and
// folding of the menu groups in the left frame. No text is ever taken from
// the address or the page and written back as markup.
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
})();
