/*
 * Plays a browser against the back end. exchange builds each raw HTTP/1.1 request with Host, the
 * session's cookies, Referer and, on a POST, Origin and form headers. It then stores every
 * Set-Cookie pair and the page's ov-token meta value, and returns a WebPage whose GBK body is
 * decoded to UTF-8. parse_forms scans page HTML with a small tag reader into WebForms that hold
 * the values a browser would send. form and forms fetch a page and pick from those forms, and
 * submit sends one back as a urlencoded POST body or a GET query.
 */
#include "server/backend_driver.h"

#include <algorithm>
#include <stdexcept>

#include "host/text.h"
#include "server/raw_client.h"

namespace testing_server {

namespace {

// Character references as a browser reads them in text and attribute values.
std::string decode_entities(std::string_view s) {
    // Named references are matched by exact, case-sensitive name; any other name is left as
    // written.
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only an '&' followed by a ';' starts a reference; without one the character is copied as
        // it is.
        const auto semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
        // The ';' must come at most 10 characters after the '&': in "&amp;" semi - i is 4, while a
        // stray '&' far from any ';' stays literal.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        const std::string_view ref = s.substr(i + 1, semi - i - 1);
        std::string text;
        // A numeric reference is hex after "#x" or "#X" and decimal otherwise. stoul stops at the
        // first non-digit, so "&#65z;" reads 65 and still consumes up to the ';'. A reference with
        // no digits at all, such as "&#x;", throws, is caught, and leaves text empty.
        if (ref.size() > 1 && ref[0] == '#') {
            try {
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                const unsigned long cp = std::stoul(std::string(ref.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10);
                // Zero and code points past the Unicode range give no text, so the reference stays
                // literal.
                if (cp > 0 && cp < 0x110000) host::append_utf8(text, static_cast<char32_t>(cp));
            } catch (const std::exception&) {
            }
        } else {
            for (const auto& [name, value] : named)
                if (ref == name) text = value;
        }
        // For an unknown or rejected reference only the '&' is copied, and scanning resumes at the
        // next character, so the rest comes out as plain text.
        if (text.empty()) {
            out += s[i];
            continue;
        }
        out += text;
        // The loop's ++i then steps past the ';'.
        i = semi;
    }
    return out;
}

// One tag: its lower-case name and attributes (names lower-cased, values decoded).
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool has(const std::string& a) const { return attributes.count(a) != 0; }
    // Returns "" for a missing attribute, so callers use has() to tell an empty value from an
    // absent one.
    std::string operator[](const std::string& a) const {
        const auto it = attributes.find(a);
        return it == attributes.end() ? std::string() : it->second;
    }
};

// The whitespace characters HTML allows between a tag's parts.
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Reads the tag that starts at html[at] == '<'; `at` moves past its '>'.
Tag read_tag(const std::string& html, std::size_t& at) {
    Tag tag;
    // The tag name runs until whitespace, '>' or '/', so "<br/>" reads as "br".
    std::size_t i = at + 1;
    while (i < html.size() && !space(html[i]) && html[i] != '>' && html[i] != '/') tag.name += html[i++];
    // In "</form>" the name is empty when the '/' is met, and the tag becomes "/form", the form
    // parse_forms compares against.
    if (tag.name.empty() && i < html.size() && html[i] == '/') {  // a closing tag
        ++i;
        tag.name = "/";
        while (i < html.size() && !space(html[i]) && html[i] != '>') tag.name += html[i++];
    }
    // Lower-cased so the comparisons in parse_forms match tags written in any case.
    tag.name = host::lower(tag.name);
    // Quoted values are skipped as a whole, so a '>' inside quotes does not end the tag.
    while (i < html.size() && html[i] != '>') {
        // Stray whitespace and the '/' of a self-closing tag are passed over between attributes.
        if (space(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        std::string name;
        while (i < html.size() && !space(html[i]) && html[i] != '=' && html[i] != '>') name += html[i++];
        while (i < html.size() && space(html[i])) ++i;
        std::string value;
        // An attribute without '=' gets an empty value but still counts for has(), as with
        // "checked" or "disabled".
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && space(html[i])) ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                // With no closing quote, the value and the tag run to the end of the html.
                const auto end = html.find(quote, i);
                value = html.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? html.size() : end + 1;
            } else {
                while (i < html.size() && !space(html[i]) && html[i] != '>') value += html[i++];
            }
        }
        // emplace keeps the first of duplicated attribute names.
        if (!name.empty()) tag.attributes.emplace(host::lower(name), decode_entities(value));
    }
    // With no '>' found, at moves to the end of the html and the caller's next search finds
    // nothing.
    at = i < html.size() ? i + 1 : html.size();
    return tag;
}

// Where the text after `at` reaches `</name`, case-insensitively (npos: never).
std::size_t closing(const std::string& html, std::size_t at, const std::string& name) {
    return host::ifind(html, "</" + name, at);
}

// A form's action (or a link) as a site path, from the page it is on.
std::string resolve(const std::string& target, const std::string& page) {
    // The page's query is dropped for relative targets. For example, on "/admin/x.asp?b=2", "?a=1"
    // gives "/admin/x.asp?a=1", "y.asp" gives "/admin/y.asp", and "/z" stays "/z".
    const std::string base = page.substr(0, page.find('?'));
    // An empty action posts back to the page itself, query included.
    if (target.empty()) return page;
    if (target[0] == '?') return base + target;
    if (target[0] == '/') return target;
    if (const auto scheme = target.find("://"); scheme != std::string::npos) {
        const auto path = target.find('/', scheme + 3);
        return path == std::string::npos ? "/" : target.substr(path);
    }
    // If base has no '/', rfind gives npos and npos + 1 is 0, so the target comes back alone.
    return base.substr(0, base.rfind('/') + 1) + target;
}

// Returns at most size bytes from at, or "" when at is past the end.
std::string cut(const std::string& text, std::size_t at, std::size_t size) {
    if (at >= text.size()) return {};
    std::string piece = text.substr(at, size);
    // Not in the middle of a character.
    while (!piece.empty() && (static_cast<unsigned char>(piece.back()) & 0xC0) == 0x80) piece.pop_back();
    if (!piece.empty() && static_cast<unsigned char>(piece.back()) >= 0xC0) piece.pop_back();
    return piece;
}

}  // namespace

// ---- forms ----

bool WebForm::has(const std::string& field) const {
    // fields may hold one name several times, in page order, as a browser sends them.
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field; });
}

std::string WebForm::get(const std::string& field) const {
    for (const auto& [name, value] : fields)
        if (name == field) return value;
    return {};
}

void WebForm::set(const std::string& field, const std::string& value) {
    // The first occurrence is changed in place, so its position is kept, and later duplicates are
    // removed. For example, a=1, b=2, a=3 with set("a", "9") becomes a=9, b=2.
    auto at = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field; });
    if (at == fields.end()) return add(field, value);
    at->second = value;
    fields.erase(std::remove_if(std::next(at), fields.end(), [&](const auto& f) { return f.first == field; }),
                 fields.end());
}

void WebForm::add(const std::string& field, const std::string& value) { fields.emplace_back(field, value); }

// Removes every occurrence of the name.
void WebForm::remove(const std::string& field) {
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field; }),
                 fields.end());
}

std::vector<WebForm> parse_forms(const std::string& html, const std::string& page) {
    std::vector<WebForm> forms;
    // Controls outside any form that name theirs with form="...".
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> outside;
    // True between a <form> and its </form>. A new <form> starts a new WebForm even while one is
    // open, and controls go to the latest one.
    bool open = false;
    // A control with a form attribute is set aside even inside an open form. A control outside any
    // form and without that attribute is dropped.
    const auto add = [&](const Tag& tag, const std::string& name, const std::string& value) {
        if (tag.has("form")) outside.push_back({tag["form"], {name, value}});
        else if (open) forms.back().add(name, value);
    };
    // read_tag moves at past each tag, and the next search starts from there.
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at)) {
        // Comments are skipped whole, so controls inside them are not read.
        if (html.compare(at, 4, "<!--") == 0) {
            const auto end = html.find("-->", at);
            at = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        const Tag tag = read_tag(html, at);
        // Script and style bodies are skipped so markup in their text is not read. at lands on the
        // closing tag, which is then read as "/script" or "/style" and ignored. A missing closing
        // tag ends the parse.
        if (tag.name == "script" || tag.name == "style") {
            at = closing(html, at, tag.name);
            if (at == std::string::npos) break;
        } else if (tag.name == "form") {
            WebForm f;
            // Without a name, the form is known by its id.
            f.name = tag.has("name") ? tag["name"] : tag["id"];
            f.action = resolve(tag["action"], page);
            f.method = host::lower(tag.has("method") ? tag["method"] : "get");
            forms.push_back(std::move(f));
            open = true;
        } else if (tag.name == "/form") {
            open = false;
        } else if (tag.name == "input") {
            // An input with no type is a text input; the type is compared in lower case.
            const std::string type = host::lower(tag.has("type") ? tag["type"] : "text");
            const std::string name = tag["name"];
            // continue still runs the loop's search for the next '<'.
            if (name.empty() || tag.has("disabled")) continue;
            if (type == "submit" || type == "button" || type == "reset" || type == "image" || type == "file") continue;
            // Unticked boxes and radios are not sent; a ticked one without a value sends "on".
            if ((type == "checkbox" || type == "radio") && !tag.has("checked")) continue;
            add(tag, name, tag.has("value") ? tag["value"] : (type == "checkbox" || type == "radio" ? "on" : ""));
        } else if (tag.name == "textarea") {
            const auto end = closing(html, at, "textarea");
            // The text area's raw text up to "</textarea" has its entities decoded; tags inside it
            // are not parsed.
            std::string text = decode_entities(html.substr(at, end == std::string::npos ? std::string::npos : end - at));
            // One leading line break is dropped, as a browser does.
            if (text.starts_with("\r\n")) text.erase(0, 2);
            else if (text.starts_with("\n")) text.erase(0, 1);
            if (!tag["name"].empty() && !tag.has("disabled")) {
                add(tag, tag["name"], text);
                if (open) forms.back().text_areas.insert(tag["name"]);
            }
            // An unclosed text area ends the parse.
            if (end == std::string::npos) break;
            // at lands on "</textarea", which is read next as a tag and ignored.
            at = end;
        } else if (tag.name == "select") {
            const auto end = closing(html, at, "select");
            const std::string body = html.substr(at, end == std::string::npos ? std::string::npos : end - at);
            std::vector<std::string> values;
            std::string chosen;
            bool any_selected = false;
            for (std::size_t o = body.find('<'); o != std::string::npos; o = body.find('<', o)) {
                const Tag option = read_tag(body, o);
                if (option.name != "option") continue;
                std::string value = option["value"];
                // An option without a value attribute sends its text, up to the next '<', decoded
                // and trimmed.
                if (!option.has("value")) {
                    const auto text_end = body.find('<', o);
                    value = host::trim(decode_entities(body.substr(o, text_end == std::string::npos ? std::string::npos : text_end - o)));
                }
                values.push_back(value);
                // Only the first option marked selected counts.
                if (option.has("selected") && !any_selected) {
                    chosen = value;
                    any_selected = true;
                }
            }
            // With none selected, the first option is sent, as a browser does.
            if (!any_selected && !values.empty()) chosen = values.front();
            const std::string name = tag["name"];
            // A list with no options sends nothing.
            if (!name.empty() && !values.empty() && !tag.has("disabled")) {
                add(tag, name, chosen);
                // The option values are recorded only for a list that belongs to the open form by
                // position.
                if (open && !tag.has("form")) forms.back().options[name] = values;
            }
            if (end == std::string::npos) break;
            at = end;
        }
    }
    // Each set-aside control is appended, after the form's own fields, to every form with that
    // name. If no form matches, it is dropped.
    for (const auto& [owner, field] : outside)
        for (auto& f : forms)
            if (f.name == owner) f.add(field.first, field.second);
    return forms;
}

// ---- replies ----

bool WebPage::done() const {
    // A page is refused if it holds any of three markers: the error box text, a history.back
    // script, or the third phrase. A refusal is never done, whatever the status.
    const bool refused = text.find("错误提示信息") != std::string::npos || text.find("history.back") != std::string::npos ||
                         text.find("无效参数") != std::string::npos;
    if (refused) return false;
    // A redirect counts as done unless it leads back to the login page or to the error page.
    if (status == 302) return location.find("login.asp") == std::string::npos && location.find("showerr") == std::string::npos;
    // Otherwise the page is done only when it is a 200 showing the success box text.
    return status == 200 && text.find("成功提示信息") != std::string::npos;
}

std::string WebPage::excerpt() const {
    // The part of a back-end page below its header, where messages go.
    std::size_t from = text.find("错误提示信息");
    if (from == std::string::npos) from = text.find("成功提示信息");
    if (from == std::string::npos) from = text.size() > 1500 ? text.size() - 1500 : 0;
    return path + " -> " + std::to_string(status) + (location.empty() ? "" : " " + location) + "\n" + cut(text, from, 1500);
}

// ---- the browser ----

BackEnd::BackEnd(unsigned short port) : port_(port) {}

std::string BackEnd::cookie_header() const {
    std::string cookie;
    // cookies_ is a std::map, so cookies go out sorted by name, as "a=1; b=2".
    for (const auto& [name, value] : cookies_) cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    return cookie;
}

WebPage BackEnd::exchange(const std::string& method, const std::string& path, const std::string& body,
                          const std::string& from, const std::string& origin) {
    const std::string own = "http://127.0.0.1:" + std::to_string(port_);
    std::string headers = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    const std::string cookie = cookie_header();
    if (!cookie.empty()) headers += "Cookie: " + cookie + "\r\n";
    // A from starting with "http" is sent whole; otherwise it is taken as a site path and prefixed
    // with the server's own address.
    if (!from.empty()) headers += "Referer: " + (from.rfind("http", 0) == 0 ? from : own + from) + "\r\n";
    if (method == "POST") {
        // "-" leaves Origin out, and "" sends the server's own address.
        if (origin != "-") headers += "Origin: " + (origin.empty() ? own : origin) + "\r\n";
        headers += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\n";
    }
    // Each request uses a new connection, closed after one reply.
    RawClient client(port_);
    client.send(method + " " + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n" + body);
    const HttpReply reply = client.read_reply();
    // Only the name=value part before the first ';' is kept, and a later cookie of the same name
    // replaces the earlier one.
    for (const auto& c : reply.all("Set-Cookie")) {
        const std::string pair = c.substr(0, c.find(';'));
        const auto eq = pair.find('=');
        if (eq != std::string::npos) cookies_[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    WebPage page;
    page.path = path;
    page.status = reply.status;
    page.location = reply.header("Location");
    page.text = host::gbk_decode(reply.body);
    // The token is read from the page's meta tag. A page without the tag leaves token_ at its
    // previous value.
    const std::string meta = "<meta name=\"ov-token\" content=\"";
    if (const auto at = page.text.find(meta); at != std::string::npos)
        token_ = page.text.substr(at + meta.size(), page.text.find('"', at + meta.size()) - at - meta.size());
    return page;
}

bool BackEnd::sign_in(const std::string& user, const std::string& password) {
    // Throws if the login page has no form named "login".
    WebForm login = form("/admin/login.asp", "login");
    login.set("username", user);
    login.set("password", password);
    const WebPage reply = submit(login, "/admin/login.asp");
    // Signing in counts as successful only for a redirect that does not lead back to the login
    // page.
    if (reply.status != 302 || reply.location.find("login.asp") != std::string::npos) return false;
    get("/admin/admin_main.asp");  // the signed-in session's own form token
    return true;
}

WebPage BackEnd::get(const std::string& path) { return exchange("GET", path, "", ""); }

WebPage BackEnd::post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& from) {
    std::string body;
    // Fields are url-encoded in their order, duplicates included.
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + host::url_encode(name) + "=" + host::url_encode(value);
    // With origin left empty, the POST carries the server's own address as Origin.
    return exchange("POST", path, body, from);
}

std::vector<WebForm> BackEnd::forms(const std::string& path) {
    const WebPage page = get(path);
    auto found = parse_forms(page.text, path);
    // Throws with an excerpt of the page when it has no form.
    if (found.empty()) throw std::runtime_error("no form on " + page.excerpt());
    return found;
}

WebForm BackEnd::form(const std::string& path, const std::function<bool(const WebForm&)>& pick) {
    const WebPage page = get(path);
    // The page is parsed at the fetched path, so relative actions resolve against it.
    for (auto& f : parse_forms(page.text, path))
        if (pick(f)) return f;
    throw std::runtime_error("no such form on " + page.excerpt());
}

WebForm BackEnd::form(const std::string& path, const std::string& name) {
    return form(path, [&](const WebForm& f) { return f.name == name; });
}

WebPage BackEnd::follow_changing(const std::string& path, const std::string& from) {
    // token_ comes from the last page that showed one and is empty before any has.
    return post(path, {{"ov_token", token_}}, from);
}

WebPage BackEnd::submit(const WebForm& form, const std::string& from) {
    // parse_forms lower-cases method, so only "post" is sent as a POST and anything else as a GET.
    if (form.method == "post") return post(form.action, form.fields, from);
    std::string query;
    for (const auto& [name, value] : form.fields)
        query += (query.empty() ? "" : "&") + host::url_encode(name) + "=" + host::url_encode(value);
    // For a GET, the action's own query is replaced by the fields, as a browser does.
    const std::string base = form.action.substr(0, form.action.find('?'));
    return get(base + "?" + query);
}

}  // namespace testing_server
