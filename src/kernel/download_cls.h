#pragma once
// DownLoad_Cls: the site kernel. One per page object. The class is large and
// split by concern over several files, each registering its own members for
// by-name calls:
//   download_cls.cpp           creation, request facts
//   download_cls_database.cpp  statements
//   download_cls_config.cpp    configuration, application cache, blocked addresses
//   download_cls_template.cpp  templates and slots
//   download_cls_menu.cpp      category menus and jump lists
//   download_cls_text.cpp      text cleaning and validation
//   download_cls_files.cpp     check codes, component tests, file writing
//   download_cls_admin.cpp     back-end page frame and action log
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/application.h"
#include "host/dispatch.h"
#include "host/recordset.h"
#include "kernel/bound.h"

namespace host {
class RegExp;
}

namespace orvane {

class DownLoad_Cls : public host::Dispatchable<DownLoad_Cls>, public Bound {
public:
    using Variant = host::Variant;
    using Members = host::Members<DownLoad_Cls>;

    explicit DownLoad_Cls(std::shared_ptr<host::Context> context);
    ~DownLoad_Cls() override;
    std::string_view class_name() const override { return "DownLoad_Cls"; }
    static const Members& members();

    // ---- request facts (computed at creation) ----
    Variant startime;  // seconds since midnight, single precision
    Variant SqlQueryNum = 0;
    Variant Reloadtime = 14400;
    bool Founderr = false;
    std::string DownLoad_sn;
    std::string CacheName;
    std::string GetSetupDir;
    std::string GetUserip;
    std::string membername, memberpass, membertype;
    Variant membergrade, memberid;
    std::string ScriptName;
    bool Admin_Page = false;
    bool Unlock_Page = false;
    std::int16_t isSqlDataBase = 0;
    Variant Temp_Data;

    void StartTimer(const Variant& time_val) { startime = time_val; }
    std::string Get_ScriptNameUrl() const;
    // Name of an application or session variable of this installation.
    std::string app_name(std::string_view suffix) const { return CacheName + std::string(suffix); }

    // ---- database ----
    std::string SqlString = "Now()";
    void ConnectionDatabase();
    // Runs one statement on a new connection; a failing statement raises
    // (in debug mode: a fixed message and the page ends).
    std::shared_ptr<host::Recordset> Execute(std::string command);
    void Vellox_Suc(const std::string& SucMsg);

    // ---- configuration and cache ----
    Variant System_set;  // array of the site settings
    std::string StopReadme;
    Variant Badwords, Badwordr;
    Variant tempid;
    std::string System_ver;
    std::string SetupDir;
    std::string Script_FSO;
    Variant LockipList;
    Variant CacheData;
    Variant NowTime;
    // Setting(i): element i of System_set; raises when there is none.
    std::string Setting(std::int16_t index) const;
    void set_Name(const Variant& name);
    void set_Value(const Variant& value);
    Variant Value();
    bool ObjIsEmpty();
    void DelCahe(const std::string& MyCaheName);
    void System_Config();
    void ReloadConfig();
    void ReloadConfigCache(const Variant& MyValue, long n);
    bool ChecKIPlock();
    // A signature of `message` for `purpose` under the installation's secret,
    // bound to the visitor's address: what the site's cookies carry so a
    // visitor cannot make them up or take them to another address.
    std::string visitor_signature(const std::string& purpose, const std::string& message);

    // ---- templates ----
    Variant skinid;
    std::string TempName, TempDir;
    Variant Style_CSS;
    Variant main_html, main_set, main_pic, temp_html, temp_set, temp_pic;
    Variant Values;
    Variant SortingMenu, ClassMenu;
    void LoadTemplates(const std::string& Temp_Fields);
    void TemplatesToCache(const std::string& Temp_Fields);
    void set_ByValue(const std::string& text);
    void ReloadTemplateslist();
    // Drops what the application cache holds of these templates (each
    // column, and the list of templates), after they changed.
    void ForgetTemplates(const std::vector<long>& ids);
    void ForgetAllTemplates();
    // The advertisement markup of one placement of one column, kept in the
    // application cache; `build` makes it when it is not kept. ForgetAds
    // drops every kept placement (after an ad or the settings changed).
    static constexpr int kAdColumnCount = 8;
    std::string cached_ad(int column, int placement, const std::function<std::string()>& build);
    void ForgetAds();
    static std::vector<std::string> ad_cache_names();  // below CacheName & "_"
    std::string mainhtml(std::int16_t i) const;
    std::string mainset(std::int16_t i) const;
    std::string mainpic(std::int16_t i) const;
    std::string temphtml(std::int16_t i) const;
    std::string TempSet(std::int16_t i) const;
    std::string TempPic(std::int16_t i) const;

    // ---- category menus and jump lists ----
    void SortingMenuToCache();
    void ClassMenuToCache();
    std::string SortingJumpList();
    std::string ClassJumpList();

    // ---- text cleaning and validation ----
    std::string checkStr(const Variant& Str) const;
    std::string ChkQueryStr(const Variant& Str) const;
    std::string ChkFormStr(const Variant& Str) const;
    std::string CheckTitle(const Variant& Str) const;
    Variant ChkBadWords(const Variant& Str) const;  // Null gives Empty
    Variant HTMLEncode(const Variant& fString) const;
    Variant HTMLEncodes(const Variant& fString) const;
    std::string FixScript(const Variant& Str) const;
    std::string JAPEncode(const Variant& Str) const;
    std::string JAPUncode(const Variant& Str) const;
    std::string ChkKeyWord(const Variant& keyword) const;
    bool IsValidStr(const Variant& Str) const;
    bool IsValidPassword(const Variant& Str) const;
    bool isInteger(const Variant& para) const;
    long strLength(const Variant& Str) const;
    std::string gotTopic(const Variant& Str, long strlen) const;
    std::string CutString(const Variant& Str, long strlen) const;
    std::string ReadSoftsize(const Variant& para) const;
    bool CheckPost() const;
    bool CheckOuterUrl() const;

    // ---- check codes, components, files ----
    std::string Createpass() const;
    Variant GetCode();
    bool IsValidCode();
    bool IsObjectFSO(const std::string& ObjString);
    void CheckFso();
    void CreateNewFiles(const std::string& FileName, const std::string& FileStr);
    // CreateNewFiles that tells whether the whole text reached the file.
    bool write_text_file(const std::string& FileName, const std::string& FileStr);
    void CreateNewFolder(const std::string& FolderName);
    // Removes what interrupted writes left in a folder of the site (the
    // temporary files of a page write that never finished). A generator
    // calls it once for each folder it writes into.
    void remove_stale_temp_files(const std::string& FolderName);
    // Removes a file below the site root; whether there was one to remove.
    bool remove_file(const std::string& FileName);

    // ---- back-end frame ----
    bool AdminFlag(const Variant& para);
    void admin_header();
    void admin_footer();
    void SaveLogInfo(const std::string& lname);

private:
    // The database engine the site runs on, as the footer names it.
    std::string engine_label() const;
    void compute_request_facts();
    std::string visitor_address() const;
    void ResetTemplateId();
    std::string installation_secret();
    std::string kill_signature(const std::string& verdict, const std::string& expires);
    std::string kill_cookie_verdict();
    std::string cached_menu(bool articles);
    std::string cached_text(const std::string& name, const std::function<std::string()>& build);
    Variant cached_slots(const std::string& column, const std::function<Variant(const std::string&)>& make);
    std::string build_menu(bool articles);
    std::string build_jump_list(bool articles);
    std::string fill_site_placeholders(std::string text, bool with_width) const;

    static void add_request_members(Members& m);
    static void add_database_members(Members& m);
    static void add_config_members(Members& m);
    static void add_template_members(Members& m);
    static void add_menu_members(Members& m);
    static void add_text_members(Members& m);
    static void add_file_members(Members& m);
    static void add_admin_members(Members& m);

    Variant Conn;  // the kernel's current database connection
    std::string CacheKey;
    Variant CachePair;
    std::string SkinCookie;
};

// The installation key every cache item, application and session variable
// of this site is prefixed with.
std::string installation_key(host::Server& server);
// The same from the physical path of a page's "index.asp" (for hosts that
// set the installation's application variables before any page runs).
std::string installation_key_of(std::string_view mapped_index_page);
// A search keyword as ChkKeyWord cleans it (what the related-records boxes
// take their title key from).
std::string keyword_text(std::string_view text);

// A site setting (System_set item) from the configuration row the pages keep
// in the application cache, for the host, which decides some answers without
// running a page; nothing while no page has cached the row.
std::optional<std::string> cached_setting(const host::ApplicationStore& application,
                                          const std::string& installation_key, std::size_t index);

// Seconds since local midnight, to the microsecond (a page's run time is
// often below a millisecond).
double seconds_since_midnight();

}  // namespace orvane
