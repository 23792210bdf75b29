/*
 * Holds the whole result of a query in memory and moves a cursor over it, writing edits back with
 * SQL built from the source text. Open runs the statement on a Connection, and assign loads the
 * rows. pos_ indexes result_.rows, with -1 before the first row and rows.size() past the last.
 * deleted_ flags the rows removed by Delete, which moves and counts skip. Field edits set changed_
 * and keep the row's first state in original_; Update, or leaving the row through most moves,
 * turns them into an insert or update on the table named after " from ", using the session's
 * column metadata for keys. members() maps script names to these methods.
 */
#include "host/recordset.h"

#include <algorithm>

#include "host/com_error.h"
#include "host/connection.h"
#include "host/text.h"

namespace host {

namespace {
// Throws a ComError with "Recordset" as its source and the given number.
[[noreturn]] void raise_db(long number, const char* text) { throw ComError(number, "Recordset", text); }
}  // namespace

// ---- opening -------------------------------------------------------------

void Recordset::Open(std::string_view source, const std::shared_ptr<Connection>& connection, long cursor, long lock) {
    if (!connection) err::raise(err::ObjectRequired, "Recordset.Open needs an open connection");
    Open(source, {}, connection, cursor, lock);
}

void Recordset::Open(std::string_view source, std::span<const Variant> params,
                     const std::shared_ptr<Connection>& connection, long cursor, long lock) {
    if (!connection) err::raise(err::ObjectRequired, "Recordset.Open needs an open connection");
    // The statement runs before any state changes, so a failure leaves the object as it was. A
    // statement without rows replaces only the cursor and lock types; the open state and the data
    // stay as they were.
    DbResult result = connection->run(source, params);
    cursor_ = cursor;
    lock_ = lock;
    if (result.has_rows) assign(std::move(result), connection, std::string(source));
}

void Recordset::assign(DbResult result, std::shared_ptr<Connection> connection, std::string source) {
    result_ = std::move(result);
    connection_ = std::move(connection);
    source_ = std::move(source);
    // deleted_ runs parallel to rows. pos_ 0 is the first row; with no rows, pos_ 0 equals the
    // size, so EOF and BOF are both true.
    deleted_.assign(result_.rows.size(), false);
    pos_ = 0;
    adding_ = false;
    changed_.clear();
    // open_ is set last, after all the state is consistent.
    open_ = true;
}

void Recordset::Close() {
    require_open();
    open_ = false;
    // Drops the rows and the connection reference; the cursor and lock types are kept.
    result_ = {};
    deleted_.clear();
    changed_.clear();
    connection_.reset();
}

void Recordset::require_open() const {
    if (!open_) raise_db(kClosed, "Operation is not allowed when the object is closed.");
}

void Recordset::require_current() const {
    require_open();
    // deleted_ is indexed only after eof and bof have ruled out positions outside the rows.
    if (eof() || bof() || deleted_[static_cast<std::size_t>(pos_)])
        raise_db(kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
}

// ---- cursor --------------------------------------------------------------

bool Recordset::eof() const {
    require_open();
    // EOF is any position at or past rows.size().
    return pos_ >= static_cast<long>(result_.rows.size());
}

bool Recordset::bof() const {
    require_open();
    // An empty result reports BOF at every position.
    return pos_ < 0 || result_.rows.empty();
}

long Recordset::RecordCount() const {
    require_open();
    if (cursor_ == ForwardOnly) return -1;  // a forward-only cursor does not know its count
    // Counts the rows not deleted, including rows added by AddNew.
    return static_cast<long>(std::count(deleted_.begin(), deleted_.end(), false));
}

// Leaving a changed row writes it, as moving off an edited row does.
bool Recordset::write_pending() {
    // Writes when a new row is pending or any field of the current row has changed; the result is
    // always true.
    if (adding_ || std::find(changed_.begin(), changed_.end(), true) != changed_.end()) Update();
    return true;
}

void Recordset::MoveFirst() {
    require_open();
    write_pending();
    pos_ = 0;
    while (pos_ < static_cast<long>(result_.rows.size()) && deleted_[static_cast<std::size_t>(pos_)]) ++pos_;
}

void Recordset::MoveLast() {
    require_open();
    write_pending();
    pos_ = static_cast<long>(result_.rows.size()) - 1;
    while (pos_ >= 0 && deleted_[static_cast<std::size_t>(pos_)]) --pos_;
    // With no live row, the cursor goes to EOF rather than BOF.
    if (pos_ < 0) pos_ = static_cast<long>(result_.rows.size());
}

void Recordset::MoveNext() { Move(1); }
void Recordset::MovePrevious() { Move(-1); }

void Recordset::Move(long n) {
    require_open();
    // Moving forward at EOF or backward at BOF throws before anything is written. Move(0) only
    // writes pending changes.
    if ((n > 0 && eof()) || (n < 0 && bof()))
        raise_db(kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    write_pending();
    const long size = static_cast<long>(result_.rows.size());
    const long step = n > 0 ? 1 : -1;
    // Counts only live rows and stops at either end. Example: four rows with row 2 deleted, pos_
    // 1, Move(2): pos 2 is skipped, pos 3 counts, pos 4 leaves the range, so the cursor is at EOF.
    for (long left = n > 0 ? n : -n; left > 0;) {
        pos_ += step;
        if (pos_ < 0 || pos_ >= size) break;
        if (!deleted_[static_cast<std::size_t>(pos_)]) --left;
    }
    // Clamps, so the cursor lands on -1 or the size, never further out.
    pos_ = std::clamp(pos_, -1L, size);
}

long Recordset::AbsolutePosition() const {
    // BOF gives -2 and EOF gives -3. BOF is tested first, so an empty result gives -2.
    if (bof()) return -2;
    if (eof()) return -3;
    long live = 0;
    // A 1-based count of the live rows up to and including pos_.
    for (long i = 0; i <= pos_; ++i) live += deleted_[static_cast<std::size_t>(i)] ? 0 : 1;
    return live;
}

Variant Recordset::Bookmark() const {
    require_current();
    // The bookmark is the raw row index, deleted rows included, returned as a double.
    return Variant(static_cast<double>(pos_));
}

void Recordset::set_Bookmark(const Variant& mark) {
    require_open();
    const long p = mark.to_long();
    // Any index within the rows is accepted, even that of a deleted row.
    if (p < 0 || p >= static_cast<long>(result_.rows.size())) err::raise(err::InvalidCall, "bookmark");
    write_pending();
    pos_ = p;
}

long Recordset::PageCount() const {
    const long count = RecordCount();
    if (count < 0 || PageSize <= 0) return -1;
    // Rounds up. Example: 25 records and PageSize 10 give 3 pages. A forward-only cursor, whose
    // count is -1, gives -1.
    return (count + PageSize - 1) / PageSize;
}

long Recordset::AbsolutePage() const {
    const long position = AbsolutePosition();
    if (position < 0 || PageSize <= 0) return position;
    // Example: position 11 with PageSize 10 gives (10 / 10) + 1 = 2. Negative BOF and EOF codes
    // pass through unchanged.
    return (position - 1) / PageSize + 1;
}

void Recordset::set_AbsolutePage(long page) {
    require_open();
    if (page < 1 || PageSize <= 0) err::raise(err::InvalidCall, "page");
    // Starts from the first live row, then moves over (page - 1) * PageSize live rows. Example:
    // page 3 with PageSize 10 moves 20. A page past the end lands on EOF.
    MoveFirst();
    if ((page - 1) * PageSize > 0) {
        // An empty or all-deleted result stays at EOF, because Move would throw there.
        if (eof()) return;
        Move((page - 1) * PageSize);
    }
}

// ---- fields --------------------------------------------------------------

std::size_t Recordset::column_index(const Variant& key) const {
    require_open();
    // A number is a 0-based ordinal, and an out-of-range number falls through to the throw. A name
    // matches case-insensitively, and the first match wins.
    if (key.is_number()) {
        const long i = key.to_long();
        if (i >= 0 && static_cast<std::size_t>(i) < result_.columns.size()) return static_cast<std::size_t>(i);
    } else {
        const std::string name = key.text();
        for (std::size_t i = 0; i < result_.columns.size(); ++i)
            if (iequals(result_.columns[i], name)) return i;
    }
    throw ComError(kNoSuchField, "Recordset",
                   "Item cannot be found in the collection corresponding to the requested name or ordinal: " +
                       key.text());
}

Variant Recordset::field(const Variant& key) const {
    // The column is resolved first, so a bad name reports no-such-field even without a current
    // record.
    const std::size_t c = column_index(key);
    require_current();
    return result_.rows[static_cast<std::size_t>(pos_)][c];
}

const std::string& Recordset::field_name(std::size_t i) const {
    require_open();
    if (i >= result_.columns.size()) err::raise(err::SubscriptOutOfRange);
    return result_.columns[i];
}

void Recordset::set_field(const Variant& key, Variant value) {
    const std::size_t c = column_index(key);
    require_current();
    if (lock_ == ReadOnly) raise_db(3251, "Current Recordset does not support updating.");
    auto& row = result_.rows[static_cast<std::size_t>(pos_)];
    // The first edit of a row snapshots it into original_ and sizes changed_. Later edits keep
    // that snapshot. An AddNew row already has changed_ sized, so its original_ stays empty.
    if (changed_.empty()) {
        changed_.assign(result_.columns.size(), false);
        original_ = row;
    }
    row[c] = std::move(value);
    changed_[c] = true;
}

// ---- whole-result reads --------------------------------------------------

std::shared_ptr<SafeArray> Recordset::GetRows(long rows) {
    // Needs a current record. Rows are taken from the cursor onward, skipping deleted ones, up to
    // rows, or all of them when rows is negative.
    require_current();
    std::vector<std::size_t> picked;
    for (long p = pos_; p < static_cast<long>(result_.rows.size()) && (rows < 0 || static_cast<long>(picked.size()) < rows);
         ++p)
        if (!deleted_[static_cast<std::size_t>(p)]) picked.push_back(static_cast<std::size_t>(p));
    const std::size_t ncol = result_.columns.size();
    // The array is column-major: the first index is the column and the second the row.
    auto array = std::make_shared<SafeArray>(std::vector<std::size_t>{ncol, picked.size()});
    for (std::size_t r = 0; r < picked.size(); ++r)
        for (std::size_t c = 0; c < ncol; ++c)
            array->at({static_cast<long>(c), static_cast<long>(r)}) = result_.rows[picked[r]][c];
    // The cursor ends just past the last row taken, which is EOF when all rows were read.
    pos_ = picked.empty() ? pos_ : static_cast<long>(picked.back()) + 1;
    return array;
}

std::string Recordset::GetString(long, long rows, std::string_view column_sep, std::string_view row_sep,
                                 std::string_view null_text) {
    // The first parameter is unused. Every row is followed by row_sep, including the last one. The
    // cursor is left past the last row taken.
    require_current();
    std::string out;
    long taken = 0;
    for (; pos_ < static_cast<long>(result_.rows.size()) && (rows < 0 || taken < rows); ++pos_) {
        if (deleted_[static_cast<std::size_t>(pos_)]) continue;
        const auto& row = result_.rows[static_cast<std::size_t>(pos_)];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += column_sep;
            // NULL fields become null_text, while empty values use their own text.
            out += row[c].is_null() ? std::string(null_text) : row[c].text();
        }
        out += row_sep;
        ++taken;
    }
    return out;
}

// ---- changes -------------------------------------------------------------

std::string Recordset::target_table() const {
    // The table of "select ... from <table> ...".
    const std::size_t from = ifind(source_, " from ");
    if (from == std::string::npos) raise_db(3251, "Current Recordset does not support updating.");
    // Skips the six characters of " from ", then any spaces. A bracketed name runs to the closing
    // ']', so [Order Details] gives "Order Details"; otherwise the name is the run of letters,
    // digits and underscores that follows.
    std::size_t i = from + 6;
    while (i < source_.size() && source_[i] == ' ') ++i;
    std::string name;
    if (i < source_.size() && source_[i] == '[') {
        const std::size_t end = source_.find(']', i);
        name = source_.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else {
        while (i < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[i])) || source_[i] == '_'))
            name += source_[i++];
    }
    if (name.empty()) raise_db(3251, "Current Recordset does not support updating.");
    return name;
}

void Recordset::AddNew() {
    require_open();
    if (lock_ == ReadOnly) raise_db(3251, "Current Recordset does not support updating.");
    // A pending edit on the current row is written before the new row is added.
    write_pending();
    // The new row holds one default Variant per column and becomes the current row. changed_ is
    // sized without a snapshot.
    result_.rows.emplace_back(result_.columns.size());
    deleted_.push_back(false);
    pos_ = static_cast<long>(result_.rows.size()) - 1;
    adding_ = true;
    changed_.assign(result_.columns.size(), false);
    original_.clear();
}

void Recordset::Update() {
    require_open();
    if (adding_) {
        // adding_ is cleared before the insert runs. changed_ and original_ are cleared only after
        // the write returns, so a throwing write leaves them set.
        adding_ = false;
        write_insert();
    } else if (std::find(changed_.begin(), changed_.end(), true) != changed_.end()) {
        write_update();
    }
    changed_.clear();
    original_.clear();
}

void Recordset::CancelUpdate() {
    require_open();
    if (adding_) {
        // Removes the unsaved row and puts the cursor at EOF.
        result_.rows.pop_back();
        deleted_.pop_back();
        pos_ = static_cast<long>(result_.rows.size());
        adding_ = false;
    } else if (!changed_.empty()) {
        // Restores the row's state from before its first edit; a row with no edits is left alone.
        result_.rows[static_cast<std::size_t>(pos_)] = original_;
    }
    changed_.clear();
    original_.clear();
}

namespace {
// Table columns by name, without regard to case.
const DbColumnInfo& table_column(const std::vector<DbColumnInfo>& columns, std::string_view name) {
    // Returns the table's own spelling of the column and throws when the table lacks it.
    for (const auto& c : columns)
        if (iequals(c.name, name)) return c;
    throw ComError(Recordset::kNoSuchField, "Recordset", "the table has no column " + std::string(name));
}
}  // namespace

void Recordset::write_insert() {
    // changed() is called before anything is written.
    connection_->changed();
    auto& session = connection_->session();
    const std::string table = target_table();
    const auto columns = session.columns(table);
    auto& row = result_.rows[static_cast<std::size_t>(pos_)];
    std::string names, marks;
    std::vector<Variant> values;
    for (std::size_t c = 0; c < row.size(); ++c) {
        // Only the fields set since AddNew are inserted; with none, the table gets a row of
        // defaults.
        if (changed_.empty() || !changed_[c]) continue;
        names += (names.empty() ? "" : ", ") + session.quote_name(table_column(columns, result_.columns[c]).name);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(row[c]);
    }
    std::string key;
    for (const auto& c : columns)
        if (c.auto_key) key = c.name;
    const std::string sql = "insert into " + session.quote_name(table) +
                            (names.empty() ? " default values" : " (" + names + ") values (" + marks + ")");
    const long long id = session.insert(sql, values, key);
    // Without an auto key there is nothing to read back, so the row keeps only the values that
    // were set.
    if (key.empty()) return;
    // Read the stored row back: the new key and the defaults the database filled in.
    const Variant key_value(id);
    auto stored = session.execute("select * from " + session.quote_name(table) + " where " + session.quote_name(key) +
                                      " = ?",
                                  std::span<const Variant>(&key_value, 1));
    if (stored.rows.empty()) return;
    for (std::size_t c = 0; c < result_.columns.size(); ++c)
        for (std::size_t s = 0; s < stored.columns.size(); ++s)
            if (iequals(stored.columns[s], result_.columns[c])) row[c] = stored.rows[0][s];
    bool has_key = false;
    for (const auto& name : result_.columns) has_key = has_key || iequals(name, key);
    // When the key was not selected, a key column is appended to every row, and only the new row
    // gets a value. Example: after select name from t, the new row becomes name plus its generated
    // id.
    if (!has_key) {
        result_.columns.push_back(key);
        for (auto& r : result_.rows) r.emplace_back();
        row.back() = key_value;
    }
}

void Recordset::write_update() {
    connection_->changed();
    auto& session = connection_->session();
    const std::string table = target_table();
    const auto columns = session.columns(table);
    const auto& row = result_.rows[static_cast<std::size_t>(pos_)];
    std::string sets, where;
    std::vector<Variant> values;
    for (std::size_t c = 0; c < row.size(); ++c) {
        // The SET values come first in values, matching the order of the placeholders before the
        // WHERE clause.
        if (!changed_[c]) continue;
        sets += (sets.empty() ? "" : ", ") + session.quote_name(table_column(columns, result_.columns[c]).name) + " = ?";
        values.push_back(row[c]);
    }
    // The row is found by its key, or by all its original values when the key was not selected.
    std::vector<std::size_t> match;
    for (std::size_t c = 0; c < result_.columns.size(); ++c)
        for (const auto& col : columns)
            if (col.primary_key && iequals(col.name, result_.columns[c])) match.push_back(c);
    // With no primary-key column in the recordset, every column of the first snapshot must match.
    if (match.empty())
        for (std::size_t c = 0; c < result_.columns.size(); ++c) match.push_back(c);
    for (std::size_t c : match) {
        const std::string name = session.quote_name(table_column(columns, result_.columns[c]).name);
        where += where.empty() ? "" : " and ";
        // NULL or empty originals become "is null" with no placeholder, so the parameter count
        // follows the non-null matches.
        if (original_[c].is_null() || original_[c].is_empty()) {
            where += name + " is null";
        } else {
            where += name + " = ?";
            values.push_back(original_[c]);
        }
    }
    // The statement runs once, whether it matches no rows or several.
    session.execute("update " + session.quote_name(table) + " set " + sets + " where " + where, values);
}

void Recordset::Delete() {
    require_current();
    if (lock_ == ReadOnly) raise_db(3251, "Current Recordset does not support updating.");
    connection_->changed();
    auto& session = connection_->session();
    const std::string table = target_table();
    const auto columns = session.columns(table);
    const auto& row = result_.rows[static_cast<std::size_t>(pos_)];
    std::string where;
    std::vector<Variant> values;
    for (std::size_t c = 0; c < result_.columns.size(); ++c) {
        bool key = false;
        // Only primary-key columns that the recordset selected are used, and they are compared
        // with the row's current values.
        for (const auto& col : columns) key = key || (col.primary_key && iequals(col.name, result_.columns[c]));
        if (!key) continue;
        where += (where.empty() ? "" : " and ") + session.quote_name(result_.columns[c]) + " = ?";
        values.push_back(row[c]);
    }
    // A recordset without a selected key column cannot delete, and it throws before anything runs.
    if (where.empty()) raise_db(3251, "the recordset has no key column to delete by");
    session.execute("delete from " + session.quote_name(table) + " where " + where, values);
    // The row is only flagged and the cursor stays put, so field reads fail until the cursor
    // moves.
    deleted_[static_cast<std::size_t>(pos_)] = true;
}

// ---- by name -------------------------------------------------------------

const Members<Recordset>& Recordset::members() {
    using Self = Recordset;
    using Args = std::span<Variant>;
    // Built once on first use; function-local static initialisation runs a single time even across
    // threads.
    static const Members<Self> table = [] {
        Members<Self> m;
        auto fields_get = [](Self& s, Args a) { return s.field(arg(a, 0)); };
        auto fields_put = [](Self& s, Args a, const Variant& v) { s.set_field(arg(a, 0), v); };
        m.method("Open",
                 [](Self& s, Args a) {
                     // A missing cursor type becomes 0 and a missing lock type becomes 1.
                     s.Open(arg(a, 0).text(), arg(a, 1).as<Connection>(), arg(a, 2).is_empty() ? 0 : arg(a, 2).to_long(),
                            arg(a, 3).is_empty() ? 1 : arg(a, 3).to_long());
                     return Variant();
                 })
            .method("Close", [](Self& s, Args) { s.Close(); return Variant(); })
            .property("EOF", [](Self& s, Args) { return Variant(s.eof()); })
            .property("BOF", [](Self& s, Args) { return Variant(s.bof()); })
            .property("State", [](Self& s, Args) { return Variant(s.State()); })
            .property("RecordCount", [](Self& s, Args) { return Variant(s.RecordCount()); })
            .method("MoveFirst", [](Self& s, Args) { s.MoveFirst(); return Variant(); })
            .method("MoveLast", [](Self& s, Args) { s.MoveLast(); return Variant(); })
            .method("MoveNext", [](Self& s, Args) { s.MoveNext(); return Variant(); })
            .method("MovePrevious", [](Self& s, Args) { s.MovePrevious(); return Variant(); })
            .method("Move", [](Self& s, Args a) { s.Move(arg(a, 0).to_long()); return Variant(); })
            .property("AbsolutePosition", [](Self& s, Args) { return Variant(s.AbsolutePosition()); })
            .property("Bookmark", [](Self& s, Args) { return s.Bookmark(); },
                      [](Self& s, Args, const Variant& v) { s.set_Bookmark(v); })
            .property("PageSize", [](Self& s, Args) { return Variant(s.PageSize); },
                      [](Self& s, Args, const Variant& v) { s.PageSize = v.to_long(); })
            .property("PageCount", [](Self& s, Args) { return Variant(s.PageCount()); })
            .property("AbsolutePage", [](Self& s, Args) { return Variant(s.AbsolutePage()); },
                      [](Self& s, Args, const Variant& v) { s.set_AbsolutePage(v.to_long()); })
            .property("Fields", fields_get, fields_put)
            .property("Collect", fields_get, fields_put)
            .property("", fields_get, fields_put)
            .method("GetRows", [](Self& s, Args a) { return Variant(s.GetRows(arg(a, 0).is_empty() ? -1 : arg(a, 0).to_long())); })
            .method("GetString",
                    [](Self& s, Args a) {
                        // A missing argument takes the given default; an empty string given by the
                        // caller is still empty, not the default.
                        auto text_or = [&](std::size_t i, const char* d) { return arg(a, i).is_empty() ? std::string(d) : arg(a, i).text(); };
                        // The first argument is ignored, and 2 is always passed. The defaults are
                        // a tab between columns, a carriage return after rows and empty text for
                        // NULL.
                        return Variant(s.GetString(2, arg(a, 1).is_empty() ? -1 : arg(a, 1).to_long(), text_or(2, "\t"),
                                                   text_or(3, "\r"), text_or(4, "")));
                    })
            .method("AddNew", [](Self& s, Args) { s.AddNew(); return Variant(); })
            .method("Update",
                    [](Self& s, Args a) {
                        // Update(field, value) sets that field before writing the row.
                        if (!arg(a, 0).is_empty()) s.set_field(arg(a, 0), arg(a, 1));
                        s.Update();
                        return Variant();
                    })
            .method("CancelUpdate", [](Self& s, Args) { s.CancelUpdate(); return Variant(); })
            .method("Delete", [](Self& s, Args) { s.Delete(); return Variant(); });
        return m;
    }();
    return table;
}

}  // namespace host
