#pragma once
// Admin_Adcolumn: the advertisement back end (admin_adcolumn.asp, entry
// Init_Adcolumn) and the texts the page generators put in place of
// "{$Adcolumn(0)}".."{$Adcolumn(6)}" for the placement of the page they write.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/kit/batch.h"
#include "admin/kit/list_page.h"
#include "admin/site/ad_markup.h"
#include "host/recordset.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_Adcolumn : public PageClass<Admin_Adcolumn> {
public:
    using Variant = host::Variant;

    explicit Admin_Adcolumn(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Adcolumn"; }
    static const host::Members<Admin_Adcolumn>& members();

    void Init_Adcolumn();

    // Placement texts; each is empty when no unlocked ad qualifies.
    std::string RunScriptAds(const Variant& ColumnID);           // popup window
    std::string BannerAds(const Variant& ColumnID);              // newest banner, or the default one
    std::string AdsColumn(const Variant& ColumnID, const Variant& TypeID);  // up to 12 of one kind
    std::string ScriptFloatAds(const Variant& ColumnID);         // floating layer
    std::string ScriptFixedAds(const Variant& ColumnID);         // layers fixed at the edges

private:
    // The newest `limit` unlocked ads matching `kinds` ("AdsType = 1",
    // "AdsType in (5,6)") for placement `column`; none for a column that is
    // not a whole number.
    std::vector<ads::Ad> newest(const Variant& column, const std::string& kinds, int limit);
    std::shared_ptr<host::Recordset> open(const std::string& statement, long lock = host::Recordset::ReadOnly);
    void count_statement();

    // Back-end operations.
    void write_menu();
    void ad_list();
    void list_rows(host::Recordset& rs, const kit::ListPage& page);
    void list_manage_row();
    std::string preview(const ads::Ad& ad) const;
    void ad_form(bool edit);
    void store_ad(bool edit);
    bool ad_form_valid(bool edit);
    void fill_row(host::Recordset& rs, bool edit);
    void delete_selected();
    void delete_all();
    void run_selected(const kit::BatchStatement& entry);
    void move_selected();
    void remove_image_files(const std::string& ids);
    bool in_upload_folder(const std::string& physical) const;
    void back_to_referrer();

    // Request values as whole numbers.
    std::optional<long> request_number(const char* name) const;
    // The ticked ads (`seladsid`) that are ids.
    std::vector<long> selected() const;
};

}  // namespace orvane
