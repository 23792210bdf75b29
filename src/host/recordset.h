#pragma once
// Recordset: the rows of a statement with a cursor over them. Rows are read
// whole when the recordset opens. With lock type 3 the current row can be
// changed (AddNew, field assignment, Update, Delete); changes are written
// with bound parameters by the table's key.
#include <memory>
#include <string>
#include <vector>

#include "host/database.h"
#include "host/dispatch.h"

namespace host {

class Connection;

class Recordset : public Dispatchable<Recordset> {
public:
    enum CursorType { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
    enum LockType { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
    static constexpr long kNoCurrentRecord = 3021;
    static constexpr long kNoSuchField = 3265;
    static constexpr long kClosed = 3704;

    Recordset() = default;
    std::string_view class_name() const override { return "Recordset"; }
    static const Members<Recordset>& members();

    // Runs `source` on the connection. `connection` is a Connection object.
    void Open(std::string_view source, const std::shared_ptr<Connection>& connection, long cursor = ForwardOnly,
              long lock = ReadOnly);
    // The same with values bound to "?" marks: one statement text for every
    // value, so the engine prepares it once.
    void Open(std::string_view source, std::span<const Variant> params, const std::shared_ptr<Connection>& connection,
              long cursor = ForwardOnly, long lock = ReadOnly);
    // Takes rows a connection already ran (Connection.Execute).
    void assign(DbResult result, std::shared_ptr<Connection> connection, std::string source);
    void Close();
    bool is_open() const { return open_; }
    long State() const { return open_ ? 1 : 0; }

    bool eof() const;
    bool bof() const;
    long RecordCount() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long n);
    long AbsolutePosition() const;
    Variant Bookmark() const;
    void set_Bookmark(const Variant& mark);
    long PageSize = 10;
    long PageCount() const;
    long AbsolutePage() const;
    void set_AbsolutePage(long page);

    // Fields of the current row, by name (without regard to case) or position.
    Variant field(const Variant& name_or_index) const;
    void set_field(const Variant& name_or_index, Variant value);
    std::size_t field_count() const { return result_.columns.size(); }
    const std::string& field_name(std::size_t i) const;
    Variant operator()(std::string_view name) const { return field(Variant(name)); }

    std::shared_ptr<SafeArray> GetRows(long rows = -1);
    std::string GetString(long format = 2, long rows = -1, std::string_view column_sep = "\t",
                          std::string_view row_sep = "\r", std::string_view null_text = "");

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();

private:
    void require_open() const;
    void require_current() const;
    std::size_t column_index(const Variant& name_or_index) const;
    std::string target_table() const;
    void write_insert();
    void write_update();
    bool write_pending();

    bool open_ = false;
    long cursor_ = ForwardOnly;
    long lock_ = ReadOnly;
    std::string source_;
    std::shared_ptr<Connection> connection_;
    DbResult result_;
    std::vector<bool> deleted_;
    long pos_ = 0;
    // Pending change of the current row.
    bool adding_ = false;
    std::vector<bool> changed_;
    std::vector<Variant> original_;
};

}  // namespace host
