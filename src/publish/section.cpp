/*
 * Describes the two published sections, software and articles, as constant Section values. Each
 * names its section's tables and columns, escape kinds, folders, page addresses, purview codes and
 * shown texts. Shared code, such as the search, reads columns through these values rather than by
 * name. Below them, four functions build the relative paths of generated record and list pages
 * from a section's folders.
 */
#include "publish/section.h"

namespace orvane::publish {

// Software records have a version column, SoftVer, which search appends to titles. Both the
// record's category column and the category table's id column are named sortid.
const Section kSoftware{
    .records = "OV_SoftInfo",
    .record_id = "softid",
    .record_title = "SoftName",
    .record_category = "sortid",
    .record_time = "SoftTime",
    .record_version = "SoftVer",
    .title_trigrams = "Trigram_SoftName",
    .categories = "OV_SoftSort",
    .category_id = "sortid",
    .category_name = "sortname",
    .category_count = "SoftNum",
    .title_kind = escape::kind_of("OV_SoftInfo", "SoftName"),
    .category_name_kind = escape::kind_of("OV_SoftSort", "sortname"),
    .category_readme_kind = escape::kind_of("OV_SoftSort", "Readme"),
    .record_folder = "Software/Catalog",
    .list_folder = "Sorting/Catalog",
    .list_file = "Sorting",
    .record_page = "Software.asp?id=",
    .list_page = "Sorting.asp?sortid=",
    .record_purview = "32",
    .list_purview = "31",
    .home_purview = "31",
    .latest_purview = "33",
    .hot_purview = "32",
    .noun = "软件",
    .related = {"{$SoftName}", "{$SoftTime}", "{$SoftHits}", "软件名称: ", "下载次数: "},
    .search = {"Search_Soft", "content", "SoftSize", "大小", "soft"},
    .comments = {"OV_SoftEssay", "softid", "softid", "11", "网友评论"},
    .box = {"{$SortName}", "{$SoftNum}", "个"},
    .record_run = {"正在生成软件下载页的HTML文件,请稍候......", "批量生成软件下载HTML页", "按日期生成下载Html页",
                   "按个数生成下载Html页", "按软件ID生成下载Html页", "生成全部下载HTML页", "更新全部软件"},
    .list_run = {"软件分类列表", "批量生成软件分类列表的HTML页", "操作完成:共生成软件列表",
                 "　　本系统提供以下几种软件列表排序方式，根据软件数量及服务器性能不同，生成的时间也不同，"
                 "建议每次先按时间排序生成。",
                 "生成分类列表", "按 全部四种排序 生成HTML页", "正在生成下载分类列表的HTML页"},
};

// An empty record_version tells code such as the search that articles have no version column. It
// then selects '' in its place and tests only the title.
const Section kArticles{
    .records = "OV_Article",
    .record_id = "ID",
    .record_title = "title",
    .record_category = "classid",
    .record_time = "InfoTime",
    .record_version = "",
    .title_trigrams = "Trigram_Title",
    .categories = "OV_Class",
    .category_id = "classid",
    .category_name = "ClassName",
    .category_count = "ArticleNum",
    .title_kind = escape::kind_of("OV_Article", "title"),
    .category_name_kind = escape::kind_of("OV_Class", "ClassName"),
    .category_readme_kind = escape::kind_of("OV_Class", "Readme"),
    .record_folder = "Article/Catalog",
    .list_folder = "Listing/Catalog",
    .list_file = "Listing",
    .record_page = "Article.asp?id=",
    .list_page = "Listing.asp?classid=",
    .record_purview = "35",
    .list_purview = "34",
    .home_purview = "34",
    .latest_purview = "36",
    .hot_purview = "35",
    .noun = "文章",
    .related = {"{$Topic}", "{$InfoTime}", "{$Hits}", "文章标题: ", "浏览次数: "},
    .search = {"Search_Article", "content", "Hits", "浏览", "article"},
    .comments = {"OV_ArticleEssay", "ArticleID", "articleid", "21", "读者评论"},
    .box = {"{$ClassName}", "{$ArticleNum}", "篇"},
    .record_run = {"正在生成文章内容页的HTML文件,请稍候......", "批量生成文章内容HTML页", "按日期生成内容Html页",
                   "按个数生成文章Html页", "按文章起始ID生成Html页", "生成全部文章HTML页", "更新全部文章"},
    .list_run = {"文章列表", "批量生成文章列表的HTML页", "操作完成:共生成文章列表",
                 "　　本系统提供以下几种文章列表排序方式，根据文章数量及服务器性能不同，生成的时间也不同，"
                 "建议每次先按时间排序生成。",
                 "生成文章列表", "按 全部三种排序 生成HTML页", "正在生成文章列表的HTML页"},
};

}  // namespace orvane::publish

namespace orvane::publish {

// The category number is appended to the folder name with no separator, so software category 7
// gives "Software/Catalog7".
std::string record_folder(const Section& section, long category) {
    return section.record_folder + std::to_string(category);
}

// Software record 123 in category 7 gives "Software/Catalog7/123.html".
std::string record_file(const Section& section, long category, long id) {
    return record_folder(section, category) + "/" + std::to_string(id) + ".html";
}

std::string list_folder(const Section& section, long category) {
    return section.list_folder + std::to_string(category);
}

// The order is used as given and is always followed by "_Desc_". Article category 3, order "a",
// page 2 gives "Listing/Catalog3/Listing_a_Desc_2.html".
std::string list_file(const Section& section, long category, const std::string& order, long page) {
    return list_folder(section, category) + "/" + section.list_file + "_" + order + "_Desc_" + std::to_string(page) +
           ".html";
}

}  // namespace orvane::publish
