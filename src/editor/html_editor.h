#pragma once
// HtmlEditor: the markup of the in-browser rich-text editor in a back-end
// form: toolbars, the editing frame and the mode tabs, calling the functions
// of the site's editor script (webroot/Editor/edit.js) by name. The full
// editor serves the record forms, the compact one smaller texts. Nothing of
// the request, the database or the settings enters the markup.
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"

namespace orvane {

class HtmlEditor : public host::Dispatchable<HtmlEditor>, public Bound {
public:
    explicit HtmlEditor(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {}
    std::string_view class_name() const override { return "HtmlEditor"; }
    static const host::Members<HtmlEditor>& members();

    void Init_HtmlEditor();  // the full editor
    void Init_HtmlEdit();    // the compact editor

    // The markup each writes.
    static std::string full_markup();
    static std::string compact_markup();
};

}  // namespace orvane
