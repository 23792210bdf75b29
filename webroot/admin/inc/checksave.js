// Checks of the software and article forms before they are sent: the
// fields the server refuses when empty, and numbers where numbers go. The
// server checks all of it again; this only saves a round trip.
(function () {
  function value(form, name) {
    var field = form.elements[name];
    if (!field) return '';
    if (field.length !== undefined && field.tagName !== 'SELECT') {  // a radio group
      for (var i = 0; i < field.length; i++) if (field[i].checked) return field[i].value;
      return '';
    }
    return String(field.value || '');
  }
  // The editor copies its text into the form field first, when there is one.
  function editorText(form) {
    if (typeof window.WBTB_CopyData === 'function') { try { window.WBTB_CopyData(); } catch (e) {} }
    return value(form, 'content1');
  }
  function refuse(form, name, message) {
    alert(message);
    var field = form.elements[name];
    if (field && field.focus && field.type !== 'hidden') field.focus();
    return false;
  }
  function check(form, rules) {
    for (var i = 0; i < rules.length; i++) {
      var r = rules[i];
      var v = r[0] === 'content1' ? editorText(form) : value(form, r[0]);
      if (r[2] === 'number' ? (v.replace(/\s/g, '') === '' || isNaN(Number(v))) :
          r[2] === 'whole' ? !/^\s*\d*\s*$/.test(v) : v.replace(/\s/g, '') === '') {
        return refuse(form, r[0], r[1]);
      }
    }
    return true;
  }

  window.CheckSoft = function (form) {
    return check(form, [
      ['sortid', '请选择软件分类，不能选择一级分类！'],
      ['softname', '软件名称不能为空！'],
      ['RunSystem', '运行环境不能为空！'],
      ['SoftType', '软件类型不能为空！'],
      ['SoftSize', '软件大小必须是数字！', 'number'],
      ['MoneyNum', '下载软件所需的点数必须是整数！', 'whole'],
      ['content1', '软件简介不能为空！']
    ]);
  };

  window.CheckArticle = function (form) {
    return check(form, [
      ['classid', '请选择文章分类，不能选择一级分类！'],
      ['topic', '文章标题不能为空！'],
      ['ArticleType', '文章类型不能为空！'],
      ['content1', '文章内容不能为空！']
    ]);
  };
})();
