#pragma once
// DownLoad_Cls: the site kernel. One per page object. This class is large and
// split by concern over several files: download_cls.cpp (creation, request
// facts, member table), download_cls_database.cpp (statements),
// download_cls_text.cpp (text utilities).
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "host/recordset.h"
#include "kernel/bound.h"

namespace orvane {

class DownLoad_Cls : public host::Dispatchable<DownLoad_Cls>, public Bound {
public:
    explicit DownLoad_Cls(std::shared_ptr<host::Context> context);
    ~DownLoad_Cls() override;
    std::string_view class_name() const override { return "DownLoad_Cls"; }
    static const host::Members<DownLoad_Cls>& members();

    // ---- request facts (computed at creation) ----
    host::Variant startime;        // seconds since midnight, single precision
    host::Variant SqlQueryNum = 0;
    host::Variant Reloadtime = 14400;
    bool Founderr = false;
    std::string DownLoad_sn;
    std::string CacheName;
    std::string GetSetupDir;
    std::string GetUserip;
    std::string membername, memberpass, membertype;
    host::Variant membergrade, memberid;
    std::string ScriptName;
    bool Admin_Page = false;
    bool Unlock_Page = false;
    std::int16_t isSqlDataBase = 0;
    host::Variant Temp_Data;

    void StartTimer(const host::Variant& time_val) { startime = time_val; }
    std::string Get_ScriptNameUrl() const;

    // ---- database ----
    void ConnectionDatabase();
    // Runs one statement on a new connection; a failing statement raises
    // (in debug mode: a fixed message and the page ends).
    std::shared_ptr<host::Recordset> Execute(std::string command);

    // ---- configuration (filled in as the configuration loader grows) ----
    std::string SqlString = "Now()";
    void System_Config();

    // ---- text utilities ----
    std::string checkStr(const host::Variant& str) const;

    // Name of an application variable of this installation.
    std::string app_name(std::string_view suffix) const { return CacheName + std::string(suffix); }

private:
    void compute_request_facts();
    std::string visitor_address() const;
    host::Variant Conn;  // the kernel's current database connection
};

// Seconds since local midnight, as the host clock's timer gives them.
float seconds_since_midnight();

}  // namespace orvane
