#pragma once
// What a back-end write changed, recorded in the same request for the
// changed-pages run (OV_StaleInput, in the database every web node shares).
// Single records and categories keep their regeneration flags; these marks
// say what is wider: a whole input of the pages, or the title a record had
// before it was renamed or deleted.
#include <string>

#include "host/database.h"
#include "kernel/download_cls.h"
#include "publish/outputs.h"

namespace orvane::kit {

// `input` changed as a whole.
void mark_changed(host::DbSession& db, publish::Input input);
// A mark with a detail (publish::kSoftWas, kArticleWas, kRerun).
void mark_detail(host::DbSession& db, const std::string& mark, const std::string& detail);
// A record of `section` had `title` before this change (renamed, deleted):
// the pages whose boxes showed it under that title are written again.
void mark_former_title(host::DbSession& db, const publish::Section& section, long id, const std::string& title);

// What record `id` of `section` shows on its own page changed (its
// comments): the page is written again, nothing else; a record already
// flagged keeps its wider flag.
void mark_record_page(DownLoad_Cls& kernel, const publish::Section& section, long id);

}  // namespace orvane::kit
