#pragma once
// A browser on the back end of a running `orvane serve`: it signs in, keeps
// the session cookie, reads the forms of a page the way a browser holds them
// and sends them back as a browser submits them (GBK, POST, same origin).
// Texts going in and out are UTF-8; the pages' GBK is converted at the edge.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_server {

// A form of a page: where it goes and the values a browser would send for
// it (text and hidden inputs, ticked boxes and radios, the chosen option of
// each list, text areas; no buttons, no disabled controls).
struct WebForm {
    std::string name;    // its name or id
    std::string action;  // a site path with its query
    std::string method;  // "post" or "get"
    std::vector<std::pair<std::string, std::string>> fields;
    std::map<std::string, std::vector<std::string>> options;  // the option values of each list
    std::set<std::string> text_areas;                          // the fields that are text areas

    bool has(const std::string& field) const;
    // The first value of the field ("" when missing).
    std::string get(const std::string& field) const;
    // Replaces every value of the field with one, or adds it.
    void set(const std::string& field, const std::string& value);
    void add(const std::string& field, const std::string& value);
    void remove(const std::string& field);
};

// The forms of a page (UTF-8 HTML) at `page` (a site path with its query).
std::vector<WebForm> parse_forms(const std::string& html, const std::string& page);

// A reply with its body as UTF-8 text.
struct WebPage {
    std::string path;  // what was asked for
    int status = 0;
    std::string location;
    std::string text;
    // Whether the back end says the operation was done: a redirect on, or
    // its success box, and no error box or refusal.
    bool done() const;
    // A short excerpt for failure messages.
    std::string excerpt() const;
};

class BackEnd {
public:
    explicit BackEnd(unsigned short port);
    // Signs in through the login page's form; false when it did not let us in.
    bool sign_in(const std::string& user, const std::string& password);
    // The session's form token, as the last back-end page showed it.
    const std::string& token() const { return token_; }
    // The Cookie header value a browser of this session sends.
    std::string cookie_header() const;

    WebPage get(const std::string& path);
    // Posts the fields to `path`, coming from the page `from`.
    WebPage post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                 const std::string& from);
    // The first form of the page at `path` that `pick` accepts; throws when none.
    WebForm form(const std::string& path, const std::function<bool(const WebForm&)>& pick);
    WebForm form(const std::string& path, const std::string& name);
    // Every form of the page at `path`.
    std::vector<WebForm> forms(const std::string& path);
    // Sends a form as its page's browser would.
    WebPage submit(const WebForm& form, const std::string& from);
    // Follows a link that changes something, as the back end's script does:
    // a POST carrying the session's form token.
    WebPage follow_changing(const std::string& path, const std::string& from);

    // One request of this session. `from` (a site path, or a whole address) is sent as Referer
    // when given; `origin` as Origin on a POST ("" for the site's own, "-"
    // for none).
    WebPage exchange(const std::string& method, const std::string& path, const std::string& body,
                     const std::string& from, const std::string& origin = {});

private:
    unsigned short port_;
    std::map<std::string, std::string> cookies_;
    std::string token_;
};

}  // namespace testing_server
