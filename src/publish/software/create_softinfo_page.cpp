// Create_SoftInfo: rendering one detail page and its value builders.
#include "host/recordset.h"
#include "host/regexp.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/comments.h"
#include "publish/content_cache.h"
#include "publish/record_reader.h"
#include "publish/related_box.h"
#include "publish/software/create_softinfo.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::nonzero;
using publish::present;
using publish::raw_field;
using publish::text_field;

namespace {

using escape::kind_of;
// Escaping kinds name the table and column a value comes from. The combined name-and-version title
// is escaped under the SoftName kind.
constexpr auto kName = kind_of("OV_SoftInfo", "SoftName");  // name and version alike
constexpr auto kSortName = kind_of("OV_SoftSort", "sortname");

}  // namespace

// The placeholders in the order they are replaced; each value is built only
// when its placeholder is in the page. `reads` is the statement a value runs
// for a record, asked for ahead with the record's own.
struct Create_SoftInfo::Placeholder {
    // The literal token searched for in the skeleton, braces included.
    const char* name;
    std::string (*value)(Create_SoftInfo& self, const Record& rec);
    // Defaults to null for values that read nothing extra. The function itself may also return
    // none, as comments_statement does.
    std::optional<host::Statement> (*reads)(Create_SoftInfo& self, long softid) = nullptr;
};

std::span<const Create_SoftInfo::Placeholder> Create_SoftInfo::placeholders() {
    using Self = Create_SoftInfo;
    // The same statement function serves both {$DownLoadUrl} and {$SoftUrl}. Because
    // download_addresses caches per softid, the two placeholders share one address read.
    constexpr auto addresses_read = [](Self&, long softid) -> std::optional<host::Statement> {
        return addresses_statement(softid);
    };
    // {$Title} and {$SoftName} give the same escaped title. {$TopMeun} uses main setting 9 in
    // static mode and 10 in dynamic mode. {$KeySoft} leaves out the record itself, while
    // {$KeyArticle} leaves out nothing.
    static const Placeholder table[] = {
        {"{$NavMenu}", [](Self& s, const Record&) { return s.kernel->SortingMenu.text(); }},
        {"{$Width}", [](Self& s, const Record&) { return s.kernel->mainset(0); }},
        {"{$Style_CSS}", [](Self& s, const Record&) { return publish::style_css(*s.kernel); }},
        {"{$TopMeun}", [](Self& s, const Record&) { return s.kernel->mainset(s.static_mode() ? 9 : 10); }},
        {"{$FootMeun}", [](Self& s, const Record&) { return s.kernel->mainset(11); }},
        {"{$NowStats}", [](Self&, const Record& r) { return r.breadcrumb; }},
        {"{$Title}", [](Self&, const Record& r) { return r.title_html; }},
        {"{$SoftName}", [](Self&, const Record& r) { return r.title_html; }},
        {"{$SoftID}", [](Self&, const Record& r) { return std::to_string(r.softid); }},
        {"{$SortID}", [](Self&, const Record& r) { return std::to_string(r.sortid); }},
        {"{$SortName}", [](Self&, const Record& r) { return escape::text(kSortName, r.sortname); }},
        {"{$SoftReadme}", [](Self&, const Record& r) { return r.description; }},
        {"{$SoftTime}", [](Self&, const Record& r) { return r.soft_time; }},
        {"{$SoftSize}", [](Self&, const Record& r) { return r.size_text; }},
        {"{$Hits}", [](Self&, const Record& r) { return r.hits; }},
        {"{$RunSystem}", [](Self&, const Record& r) { return r.run_system; }},
        {"{$Impower}", [](Self&, const Record& r) { return r.impower; }},
        {"{$Grades}", [](Self&, const Record& r) { return r.grades; }},
        {"{$SoftPic}", [](Self&, const Record& r) { return r.thumbnail; }},
        {"{$MoneyNum}", [](Self&, const Record& r) { return r.points; }},
        {"{$MemberSoft}", [](Self&, const Record& r) { return r.members_mark; }},
        {"{$Commend}", [](Self&, const Record& r) { return r.commend_mark; }},
        {"{$Decode}", [](Self&, const Record& r) { return r.decode; }},
        {"{$PreviewImg}", [](Self&, const Record& r) { return r.preview_link; }},
        {"{$PreviewPic}", [](Self&, const Record& r) { return r.preview_pic; }},
        {"{$SoftType}", [](Self&, const Record& r) { return r.soft_type; }},
        {"{$Language}", [](Self&, const Record& r) { return r.language; }},
        {"{$Contact}", [](Self&, const Record& r) { return r.contact; }},
        {"{$HomePage}", [](Self&, const Record& r) { return r.homepage; }},
        {"{$UserName}", [](Self&, const Record& r) { return r.username; }},
        {"{$DownLoadUrl}", [](Self& s, const Record& r) { return s.GetDownLoadUrl(r.softid); }, addresses_read},
        {"{$SoftUrl}", [](Self& s, const Record& r) { return s.GetSoftUrl(r.softid); }, addresses_read},
        {"{$EssayInfo}", [](Self& s, const Record& r) { return s.SoftEssayList(r.softid); },
         [](Self& s, long softid) { return s.comments_statement(softid); }},
        {"{$CommentForm}",
         [](Self& s, const Record& r) { return publish::comment_form(*s.kernel, publish::kSoftware, r.softid); }},
        {"{$KeySoft}", [](Self& s, const Record& r) { return s.related(publish::kSoftware, 10, r.title, r.softid); }},
        {"{$KeyArticle}", [](Self& s, const Record& r) { return s.related(publish::kArticles, 11, r.title, 0); }},
    };
    return table;
}

Variant Create_SoftInfo::CreateSoftInfo(const Variant& softid) {
    // Every call starts from BadId. An id rejected before any query is therefore reported as such,
    // and an earlier record's outcome is never carried over.
    outcome_ = Outcome::BadId;
    if (!host::trim(softid.text()).empty() && !softid.is_numeric()) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    // Only whole numbers yield an id: "12" gives 12, while "12.5" and "" give none.
    const auto id = whole_value(softid);
    if (!id) return {};  // empty or a fraction: there is no such record

    const long record_id = *id;
    // The skeleton is assembled before the record is read because reads_of scans it to learn which
    // placeholders are present.
    const std::string skeleton = publish::assemble_skeleton(*kernel, 3);
    // isLock = 0 limits the query to published records, so a locked id reads the same as a missing
    // one.
    const host::Statement record = {"select * from [OV_SoftInfo] where isLock = 0 and softid = ?", {Variant(record_id)}};
    // The record's statement and the statement of each present placeholder that declares one are
    // gathered and issued ahead, before any value is built.
    publish::read_ahead(Conn, publish::reads_of(record, skeleton, placeholders(), *this, record_id));

    std::shared_ptr<host::Recordset> rs;
    // A query that raises leaves rs null and the outcome BadId. An open but empty result sets
    // Hidden; for example, a locked record ends as Hidden.
    ignore_errors([&] { rs = query(record.sql, record.params); });
    if (!rs || !rs->is_open() || rs->eof()) {
        if (rs && rs->is_open()) outcome_ = Outcome::Hidden;
        // Inside a run the message is suppressed so that it does not land in the progress list.
        if (!in_batch_) Response().Write("<p align=center>还没有找到任何软件！</p>");
        return {};
    }

    Record rec;
    rec.softid = *id;
    rec.title = host::trim(text_field(*rs, "SoftName")) + " " + host::trim(text_field(*rs, "SoftVer"));
    rec.title_html = escape::text(kName, rec.title);
    // This template read is wrapped so that a missing slot leaves the mark empty instead of
    // failing the page.
    if (nonzero(raw_field(*rs, "isMember"))) ignore_errors([&] { rec.members_mark = kernel->TempSet(3); });
    if (nonzero(raw_field(*rs, "isCommend"))) rec.commend_mark = "<font color=red>推荐</font>";
    rec.size_text = kernel->ReadSoftsize(raw_field(*rs, "SoftSize"));
    // Points are shown only when MoneyNum is non-zero; zero leaves {$MoneyNum} empty.
    if (nonzero(raw_field(*rs, "MoneyNum"))) rec.points = text_field(*rs, "MoneyNum");
    rec.description = transform_description(text_field(*rs, "content"));

    // A picture or home page whose address may not be linked counts as none.
    const std::string softimg = escape::url(text_field(*rs, "softimg"));
    // Emptiness is tested on the escaped address. An address that escape::url turns to nothing
    // therefore falls through to ad slot 6.
    if (!host::trim(softimg).empty()) {
        ignore_errors([&] {
            rec.thumbnail = "<img src='" + softimg + "' width='" + kernel->TempSet(13) + "' height='" +
                            kernel->TempSet(14) + "' border='0'>";
        });
    } else {
        rec.thumbnail = ads_->markup(6);
    }
    // The address is trimmed before it is escaped. An empty result gives the no-preview text for
    // both the link and the picture.
    const std::string preview = escape::url(host::trim(text_field(*rs, "PreviewImg")));
    if (!preview.empty()) {
        // The link carries the numeric id to PreviewImg.asp under SetupDir; only the picture tag
        // carries the escaped address.
        rec.preview_link = "<a href='" + kernel->SetupDir + "PreviewImg.asp?SoftID=" + std::to_string(*id) +
                           "' target='_blank'><img src='" + kernel->SetupDir +
                           "images/screen.gif' border='0' align='absmiddle' title='查看预览图'>";
        rec.preview_pic = "<img src='" + preview + "' border='0'>";
    } else {
        rec.preview_link = rec.preview_pic = "没有预览图片";
    }
    const Variant decode = raw_field(*rs, "Decode");
    // A present Decode value is trimmed, escaped and shown in red. Otherwise the site default from
    // setting 37 is shown.
    rec.decode = present(decode) ? "<font color=red>" + escape::text(kind_of("OV_SoftInfo", "Decode"), host::trim(decode.text())) + "</font>"
                                 : "本站默认解压密码:<font color=red>" + setting(37) + "</font>";
    // Emptiness of contact and home page is judged before trimming.
    const std::string contact = text_field(*rs, "Contact"), homepage = text_field(*rs, "Homepage");
    const std::string homepage_url = escape::url(host::trim(homepage));
    ignore_errors([&] {
        // An empty contact gives template 16. Otherwise template 17 gets the trimmed, escaped
        // contact for {$ContactSite}. A contact of only spaces is not empty, so it takes template
        // 17 with an empty name.
        rec.contact = contact.empty() ? kernel->TempSet(16)
                                      : host::replace_all(kernel->TempSet(17), "{$ContactSite}",
                                                          escape::text(kind_of("OV_SoftInfo", "Contact"), host::trim(contact)));
    });
    ignore_errors([&] {
        // Template 4 is used when the raw field is empty or the trimmed address escapes to
        // nothing. Otherwise template 15 gets the address for {$PageUrl}.
        rec.homepage = homepage.empty() || homepage_url.empty()
                           ? kernel->TempSet(4)
                           : host::replace_all(kernel->TempSet(15), "{$PageUrl}", homepage_url);
    });
    rec.username = escape::text(kind_of("OV_SoftInfo", "UserName"), text_field(*rs, "UserName"));
    // The fallback name replaces a user name that is empty after escaping.
    if (rec.username.empty()) rec.username = "未知";
    rec.soft_type = escape::text(kind_of("OV_SoftInfo", "SoftType"), host::trim(text_field(*rs, "softType")));
    rec.language = escape::text(kind_of("OV_SoftInfo", "Language"), host::trim(text_field(*rs, "Language")));
    rec.soft_time = text_field(*rs, "SoftTime");
    rec.hits = text_field(*rs, "Hits");
    rec.grades = text_field(*rs, "Grades");
    rec.impower = escape::text(kind_of("OV_SoftInfo", "impower"), text_field(*rs, "impower"));
    rec.run_system = escape::text(kind_of("OV_SoftInfo", "RunSystem"), text_field(*rs, "RunSystem"));
    // The category id is read before the close below, and the lookup happens after it.
    const long record_sortid = long_field(*rs, "sortid");
    // Closing is best-effort; a failure here does not stop the page.
    ignore_errors([&] { rs->Close(); });

    const auto category = publish::read_category(Conn, *kernel, publish::kSoftware, record_sortid);
    // A record whose category cannot be read ends as NoCategory, and its page is neither built nor
    // written.
    if (!category) {
        outcome_ = Outcome::NoCategory;
        if (!in_batch_) Response().Write("Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!");
        return {};
    }
    // From here on, the category row's id and name are used rather than the record's field.
    rec.sortid = category->id;
    rec.sortname = category->name;
    // The folder is prepared before the file is written. In dynamic mode CreateCatalogFolder
    // returns at once.
    CreateCatalogFolder(category->id);
    rec.breadcrumb = SortPathLinks(*category) + "→" + rec.title_html;

    const std::string page = fill_placeholders(skeleton, rec);
    if (static_mode()) {
        // A failed write sets NotWritten, and WriteSoftFile has already kept the path for the
        // progress row. In both cases Empty is returned.
        outcome_ = WriteSoftFile(rec.sortid, rec.softid, page) ? Outcome::Written : Outcome::NotWritten;
        return {};
    }
    outcome_ = Outcome::Written;
    return Variant(page);
}

std::string Create_SoftInfo::fill_placeholders(std::string page, const Record& rec) {
    // The advertisement slots come last.
    return ads_->fill(publish::fill_in_order(std::move(page), placeholders(), *this, rec));
}

// Edit notes in a description: shown as a right-aligned block when setting
// 44 is 1, removed whole otherwise.
std::string Create_SoftInfo::transform_description(const std::string& content) const {
    host::RegExp re;
    re.IgnoreCase = true;
    re.Global = true;
    // The notes are shown only when setting 44 is the exact text "1". Any other value, including
    // "" from a failed read, removes them.
    const bool show_notes = setting(44) == "1";
    using Step = std::pair<const char*, const char*>;
    static const Step shown[] = {
        {"\\[br\\]", "<BR>"}, {"\\[align=right\\]", "<div align=right>"}, {"\\[\\/align\\]", "</div>"}};
    // [br] is removed first. Then each align block is removed together with the text between its
    // tags.
    static const Step hidden[] = {{"\\[br\\]", ""}, {"\\[align=right\\](.*)\\[\\/align\\]", ""}};
    std::string text = content;
    // The steps run in array order on the running text. A step whose replacement raises leaves the
    // text as it was before that step.
    for (const auto& [pattern, replacement] : show_notes ? std::span<const Step>(shown) : std::span<const Step>(hidden)) {
        re.Pattern = pattern;
        ignore_errors([&] { text = re.Replace(text, replacement); });
    }
    return text;
}

// Each category's folder is looked at once per run, and what an
// interrupted write left there is removed.
void Create_SoftInfo::CreateCatalogFolder(long sortid) {
    // insert().second is false for a category already seen by this object, so each folder is
    // created and swept at most once in the object's lifetime.
    if (!static_mode() || !folders_made_.insert(sortid).second) return;
    const std::string folder = kernel->SetupDir + publish::record_folder(publish::kSoftware, sortid);
    kernel->CreateNewFolder(folder);
    // The folder is made sure to exist before stale temporary files are removed from it.
    kernel->remove_stale_temp_files(folder + "/");
}

// Whether the whole page reached its file.
bool Create_SoftInfo::WriteSoftFile(long sortid, long softid, const std::string& page) {
    // The path is SetupDir plus the record's file path. It is kept only on failure, and
    // unwritten_file_ keeps its old value on success.
    const std::string file = kernel->SetupDir + publish::record_file(publish::kSoftware, sortid, softid);
    if (kernel->write_text_file(file, page)) return true;
    unwritten_file_ = file;
    return false;
}

// ---- value builders --------------------------------------------------------

std::string Create_SoftInfo::SortPathLinks(const publish::CategoryRow& category) {
    const publish::Links links(*kernel);
    return publish::category_path(Conn, *kernel, publish::kSoftware, category,
                                  [&](long id) { return links.sorting(id); });
}

std::string Create_SoftInfo::GetDownLoadUrl(long softid) {
    // Each line links download.asp with an address id and a server id; direct addresses pass
    // server id "0".
    auto line = [&](const std::string& address_id, const std::string& server_id, const std::string& text) {
        return "&nbsp;&nbsp;<img src='" + kernel->SetupDir + "images/download.gif' border=0> <a href='" +
               kernel->SetupDir + "download.asp?id=" + address_id + "&downid=" + server_id + "'>" + text + "</a><BR>";
    };
    const Addresses& addresses = download_addresses(softid);
    // When there are no addresses, a fixed notice stands in for the list.
    if (addresses.empty()) return "还没有添加下载地址!";
    std::string html;
    for (const Address& address : addresses) {
        // Group 0 is a direct address and gives one line named by its escaped site name.
        if (address.group == 0) {
            html += line(address.id, "0", escape::text(kind_of("OV_SoftSite", "SiteName"), address.site_name));
            continue;
        }
        // A group expands to one line per server, and an empty group adds a notice instead. If
        // reading the servers raises, that group contributes nothing.
        ignore_errors([&] {
            const auto servers = download_servers(address.group);
            if (servers->empty()) html += "还没有添加下载服务器!";
            for (const auto& [server_id, name] : *servers)
                html += line(address.id, server_id, escape::text(kind_of("OV_ServerSite", "ServerName"), name));
        });
    }
    return html;
}

// The servers of a download group (their ids and names), in their order:
// read once per content version on the public page (a failed read raises
// and is not kept).
std::shared_ptr<const Create_SoftInfo::Servers> Create_SoftInfo::download_servers(long group) {
    // Each group's list is kept under its own key; for example, group 7 uses "DownloadServers_7".
    // Addresses in the same group therefore share one read.
    return publish::kept<Servers>(*kernel, "DownloadServers_" + std::to_string(group), [&] {
        Servers servers;
        const Variant root[] = {Variant(group)};
        // Only depth-1 rows under the group's root are listed, ordered by orders and then
        // serverid.
        auto rs = query("select  * from OV_ServerSite where depth = 1 And rootid = ? order by orders, serverid", root);
        for (; !rs->eof(); rs->MoveNext())
            servers.emplace_back(text_field(*rs, "serverid"), host::trim(text_field(*rs, "ServerName")));
        return servers;
    });
}

std::string Create_SoftInfo::GetSoftUrl(long softid) {
    // The URL stays "#" when there are no addresses or when reading them raises.
    std::string url = "#";
    ignore_errors([&] {
        const Addresses& addresses = download_addresses(softid);
        if (addresses.empty()) return;
        // The newest address; a direct one that may not be linked is left out.
        const Address& newest = addresses.back();
        // The last address in id order is the newest. A grouped newest address yields an empty
        // URL, as does a direct address that escape::url turns to nothing.
        url = newest.group == 0 ? escape::url(newest.direct) : "";
    });
    return url;
}

// The record's download addresses in the order they were added, read once
// for both the address list and the direct link; raises when they cannot be read.
const Create_SoftInfo::Addresses& Create_SoftInfo::download_addresses(long softid) {
    // The cache holds one record's addresses, and a call for another softid replaces it. The
    // returned reference is valid only until such a call.
    if (addresses_ && addresses_->first == softid) return addresses_->second;
    const host::Statement statement = addresses_statement(softid);
    auto rs = query(statement.sql, statement.params);
    Addresses addresses;
    for (; !rs->eof(); rs->MoveNext())
        addresses.push_back({text_field(*rs, "id"), long_field(*rs, "serverid"),
                             host::trim(text_field(*rs, "SiteName")), host::trim(text_field(*rs, "DownSite"))});
    addresses_.emplace(softid, std::move(addresses));
    return addresses_->second;
}

host::Statement Create_SoftInfo::addresses_statement(long softid) {
    // Ordering by id puts the addresses oldest first, which GetSoftUrl relies on to take the last
    // one as the newest.
    return {"select id,serverid,SiteName,DownSite from OV_SoftSite where SoftID=? order by id", {Variant(softid)}};
}

// None when the template shows no comments.
std::optional<host::Statement> Create_SoftInfo::comments_statement(long softid) {
    // The same TempSet(5) value, as int16, is passed here and in SoftEssayList.
    return publish::comments_statement(publish::kSoftware, softid, Variant(kernel->TempSet(5)).to_int16());
}

// The newest comments and their count; the visitors' names and texts are escaped.
std::string Create_SoftInfo::SoftEssayList(long softid) {
    // TempSet(6) is passed as a long alongside the count from TempSet(5).
    return publish::comment_list(Conn, *kernel, publish::kSoftware, softid, Variant(kernel->TempSet(5)).to_int16(),
                                 Variant(kernel->TempSet(6)).to_long());
}

// Related software and articles: the newest names that contain the first
// four characters of the cleaned title, leaving out the recycle bin.
std::string Create_SoftInfo::related(const publish::Section& section, std::int16_t row_slot, const std::string& title,
                                     long leave_out) {
    publish::RelatedQuery q;
    q.title = title;
    // The count and length come from template slots 8 and 9. The row markup comes from the
    // caller's slot: 10 for software and 11 for articles in the placeholder table.
    q.count = Variant(kernel->TempSet(8)).to_int16();
    q.length = Variant(kernel->TempSet(9)).to_long();
    q.row = kernel->TempSet(row_slot);
    q.leave_out = leave_out;
    return publish::related_box(Conn, *kernel, section, q);
}

}  // namespace orvane
