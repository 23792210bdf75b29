// Floating advertisement: adfloatbox() lets the element "adfloatbox" drift
// across the visible page area, turning at its edges, and stops it
// while the pointer rests on it.
function adfloatbox() {
  var box = document.getElementById("adfloatbox");
  if (!box) return;
  var x = 50, y = 60, dx = 1, dy = 1, paused = false;
  box.onmouseover = function () { paused = true; };
  box.onmouseout = function () { paused = false; };
  function view() {
    var d = document.documentElement, b = document.body;
    return {
      left: window.pageXOffset || d.scrollLeft || b.scrollLeft || 0,
      top: window.pageYOffset || d.scrollTop || b.scrollTop || 0,
      width: window.innerWidth || d.clientWidth || b.clientWidth,
      height: window.innerHeight || d.clientHeight || b.clientHeight
    };
  }
  function step() {
    if (paused) return;
    var v = view();
    var maxX = Math.max(0, v.width - box.offsetWidth - 20);
    var maxY = Math.max(0, v.height - box.offsetHeight);
    x += dx;
    y += dy;
    if (x <= 0 || x >= maxX) { dx = -dx; x = Math.min(Math.max(x, 0), maxX); }
    if (y <= 0 || y >= maxY) { dy = -dy; y = Math.min(Math.max(y, 0), maxY); }
    box.style.left = (v.left + x) + "px";
    box.style.top = (v.top + y) + "px";
  }
  step();
  window.setInterval(step, 30);
}
