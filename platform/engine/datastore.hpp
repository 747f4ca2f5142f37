#pragma once

#include "platform/db/session.hpp"
#include "platform/engine/definition.hpp"
#include "platform/values/value.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

class compiled_definition;

/// A failing built-in operation that the program does not check (an unknown column or
/// definition, a row out of range where one is required, an undefined expression). The
/// application turns it into its orderly system-error stop.
class engine_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class buffer { primary, deleted, filter };

/// Page context while a report view is printed.
struct print_context {
    long page = 0;
    long page_count = 0;
    datetime today{};
};

/// A data set bound to one report definition and one database session, holding rows
/// numbered from 1. A report view is the same object with a layout that gets printed, so one
/// class serves both. Row numbers outside 1..rowcount are answered as the operations say,
/// never with undefined behaviour.
class datastore {
public:
    datastore();
    virtual ~datastore();
    datastore(const datastore&) = delete;
    datastore& operator=(const datastore&) = delete;

    /// Name of the bound definition ("" when none).
    const std::string& dataobject() const { return dataobject_; }
    /// Loads the named definition and discards all rows and modified texts. Throws
    /// engine_error for an unknown name, expression_error for a broken definition.
    void set_dataobject(const std::string& name);

    /// 1 bound.
    int settransobject(db::session& session);

    /// Runs the query with the arguments in declared order, replacing the rows. The number of
    /// rows, or -1 on a database error (rows then empty). Throws engine_error when no
    /// definition or session is bound or the argument count is wrong.
    long retrieve(const std::vector<value>& args);

    /// 1; all rows discarded.
    int reset();
    long rowcount() const;

    /// First row from `first` through `last` (clamped to the rows held) where the expression is
    /// true; 0 when none; -1 when the expression is malformed.
    long find(std::string_view expression, long first, long last) const;

    /// Current row: 0 when there are no rows.
    long getrow() const;
    /// 1, or -1 when `row` is outside 1..rowcount.
    int setrow(long row);

    /// A column or computed field of a row; null when its value is null. Throws engine_error
    /// for an unknown name or a row outside 1..rowcount, or a value of another kind.
    std::optional<std::string> getitemstring(long row, std::string_view name) const;
    std::optional<decimal> getitemnumber(long row, std::string_view name) const;
    std::optional<decimal> getitemdecimal(long row, std::string_view name) const;
    std::optional<datetime> getitemdatetime(long row, std::string_view name) const;

    /// Inserts a row of initial values before `before` (0 or past the end: appends); its number.
    long insertrow(long before);

    /// Moves rows first..last of this store's `from` buffer into `target`'s `to` buffer, before
    /// row `before` there (0 or past the end: appended). 1, or -1 when the range is invalid
    /// or the definitions' columns differ in number or kinds.
    int rowsmove(long first, long last, buffer from, datastore& target, long before, buffer to);

    /// 1. Drawing is not used by an unattended run; the flag is kept for callers that test it.
    int setredraw(bool on);
    bool redraw() const { return redraw_; }

    /// Layout modification. Understands `name.text='...'` or `name.text="..."` (with "~'" for
    /// a quote, "~\"" for a double quote, "~~" for a tilde) on a text object, several separated
    /// by blanks; object names without regard to case. "" on success, else an error text and
    /// nothing changed.
    std::string modify(std::string_view command);

    /// The current text of a text object (design-time text unless modified). Throws
    /// engine_error for an unknown object.
    std::string object_text(std::string_view object) const;

    /// The print orientation attribute: 0 default, 1 landscape, 2 portrait.
    int print_orientation() const { return print_orientation_; }
    void set_print_orientation(int orientation) { print_orientation_ = orientation; }

    // --- for the page renderer ------------------------------------------------------------

    const definition& layout() const;
    /// The text an object shows for a row (row ignored for header texts): text objects their
    /// text, column/computed objects their value through the code table or display format.
    std::string display_text(long row, const layout_object& object,
                             const print_context& context) const;
    /// Whether an object is shown for a row.
    bool visible(long row, const layout_object& object, const print_context& context) const;

private:
    /// One row: a value per column, in select order. Computed fields are evaluated on access.
    struct row_data {
        std::vector<value> values;
    };
    class scope;
    value item(long row, std::string_view name) const;
    std::size_t object_position(const layout_object& object) const;

    std::string dataobject_;
    std::shared_ptr<const compiled_definition> def_;
    db::session* session_ = nullptr;
    // A deque: moving rows off the front one at a time (how a report view is filled from a
    // slice) stays linear in the rows moved.
    std::deque<row_data> rows_;
    std::map<std::string, std::string, std::less<>> texts_;
    long current_ = 0;
    bool redraw_ = true;
    int print_orientation_ = 0;
};

} // namespace platform::engine
