#include "cli/usage.h"

#include <iostream>

namespace orvane::cli {

namespace {
struct CommandUsage {
    std::string_view name;
    std::string_view text;
};

constexpr CommandUsage kCommands[] = {
    {"serve",
     "usage: orvane serve [--listen ADDR:PORT] [--site DIR] [--db CONNECTION] [--admin-password P]\n"
     "  runs the site; a missing DIR becomes a new site (www/ web root, data/ database and settings)\n"
     "  --listen ADDR:PORT     where to listen (default: the site's setting, 127.0.0.1:8080; port 0: any free port)\n"},
    {"generate",
     "usage: orvane generate KIND [OPTIONS] [--jobs N] [--site DIR]\n"
     "  softinfo (--all | --update | --new N | --date YYYY-MM-DD | --ids A-B)   software detail pages\n"
     "  sorting [--update | --ids A-B] [--order Indate|Name|Size|Hits | --all-orders]   software category lists\n"
     "  index                                                     the software home page\n"
     "  latest | commend | hot                                    latest, recommended and hot software\n"
     "  article (--all | --update | --new N | --date YYYY-MM-DD | --ids A-B)    article pages\n"
     "  listing [--update | --ids A-B] [--order Indate|Title|Hits | --all-orders]    article category lists\n"
     "  articleindex                                              the article home page\n"
     "  newarticle | hotarticle                                   latest and hot articles\n"
     "  topjs                                                     top-list scripts (software and articles)\n"
     "  feeds                                                     RSS feeds, sitemap and robots.txt\n"
     "  all                                                       the whole site, both sections, in order\n"
     "  changed                                                   only the pages the back end marked since the last "
     "run\n"
     "  --ids A-B takes the records (or categories) with ids from A to B, A not above B\n"
     "  --jobs N runs N generator requests side by side (default: one per core)\n"},
    {"demo",
     "usage: orvane demo [--software N] [--articles N] [--seed S] [--force] [--site DIR]\n"
     "  fills the site with demo data: category trees (in place of a new site's unused starter categories),\n"
     "  download servers, N software records (default 200; two download addresses and comments each),\n"
     "  N articles (default 100) and a few advertisements; S picks another data set of the same size.\n"
     "  A site that holds records already is refused; --force adds the demo data to it all the same\n"},
    {"passwd",
     "usage: orvane passwd NAME [--password P] [--create] [--site DIR]\n"
     "  sets the password of administrator NAME (asked twice when --password is not given; 8 characters or more);\n"
     "  --create adds NAME as a super administrator when there is none of that name\n"},
    {"db",
     "usage: orvane db migrate [--site DIR] [--db CONNECTION]\n"
     "  brings the site's database (or the one named) to the newest schema; prints the version before and after\n"
     "usage: orvane db copy [--from CONNECTION] --to CONNECTION [--site DIR] [--replace]\n"
     "  copies every table of a site's database to another one (sqlite:PATH to postgresql://... typically)\n"
     "  in one transaction on the target, after bringing it to the newest schema; the row counts are compared\n"
     "  before it commits. A target that holds records is refused; --replace empties its tables first.\n"
     "  --site DIR: the source defaults to the site's database, and after the copy the site uses the target\n"},
    {"backup",
     "usage: orvane backup [--site DIR] [--to FILE] [--no-pages]\n"
     "  writes one archive (tar, gzip-compressed) of the site while it goes on serving: its database in one\n"
     "  snapshot (a PostgreSQL site's as a portable SQLite copy), data/site.conf, data/secret and the web root,\n"
     "  with a manifest (version, schema, rows per table, SHA-256 of every member)\n"
     "  --to FILE     where to write it (default: data/backups/backup-DATE-TIME.tar.gz, the kept backups)\n"
     "  --no-pages    leaves out the pages the generators write (orvane generate all writes them again)\n"},
    {"restore",
     "usage: orvane restore FILE --site DIR [--db CONNECTION] [--replace]\n"
     "  makes the site in DIR again from a backup, after checking its manifest and every check sum;\n"
     "  a database of an older schema is brought up to date. Stop the site's server first.\n"
     "  --db postgresql://...   restores the data onto that PostgreSQL database (default: the site's SQLite file)\n"
     "  --replace               restores over a folder (or a database) that holds something already\n"},
    {"call",
     "usage: orvane call PROGID MEMBER [ARG...] [options]\n"
     "  calls a member of a library object in an in-memory request and prints the result\n"
     "  --path /PAGE.asp       URL path of the running page (default /index.asp)\n"
     "  --query TEXT           query string, as sent (a=1&b=2)\n"
     "  --form TEXT            posted form, URL-encoded\n"
     "  --cookie NAME=VALUE    a request cookie (repeatable)\n"
     "  --header NAME=VALUE    a request header (repeatable)\n"
     "  --server-var NAME=VALUE  a server variable (repeatable)\n"
     "  --session NAME=VALUE   a session value (repeatable)\n"
     "  --as-admin             run as a super administrator of the site (back-end pages)\n"
     "  --app NAME=VALUE       an application value (repeatable)\n"},
};

constexpr std::string_view kSiteOptions =
    "every command takes:\n"
    "  --site DIR             the site folder (default ./site; created on first use)\n"
    "  --db CONNECTION        the database of a new site: sqlite:PATH or postgresql://... (default: embedded SQLite);\n"
    "                         given for an existing site, the site moves to that database\n"
    "  --admin-password P     the administrator's password of a new site (default: generated and shown once);\n"
    "                         an existing site keeps its passwords (change one with orvane passwd)\n"
    "  --help                 the command's options\n";
}  // namespace

std::string_view usage_of(std::string_view command) {
    for (const auto& c : kCommands)
        if (c.name == command) return c.text;
    return {};
}

std::string full_usage() {
    std::string text = "usage: orvane COMMAND [OPTIONS]\n\n";
    for (const auto& c : kCommands) text += std::string(c.text) + "\n";
    return text + std::string(kSiteOptions);
}

int command_line_error(std::string_view command, std::string_view message) {
    std::cerr << "orvane " << command << ": " << message << "\n(orvane " << command << " --help lists the options)\n";
    return 2;
}

}  // namespace orvane::cli
