/*
 * Implements the row store that one report definition is bound to. set_dataobject loads a shared
 * compiled definition, and retrieve fills 1-based rows from a database cursor. The getitem
 * readers, find, display_text and visible each build a short-lived scope over one row and evaluate
 * fields through it. Insertions and moves shift the current row so that it keeps naming the same
 * row. Texts set by modify are keyed by design name, and object_text and display_text read them
 * ahead of the design-time text. Operations that need a definition go through bound(), which
 * throws engine_error when none is loaded.
 */
#include "platform/engine/datastore.hpp"

#include "platform/engine/compiled_definition.hpp"
#include "platform/engine/display_format.hpp"
#include "platform/engine/modify_command.hpp"
#include "platform/engine/registry.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iterator>

namespace platform::engine {

namespace {

// Used as today() when no print context is given. tm counts years from 1900 and months from 0,
// hence the offsets; if make_datetime rejects the parts, a default datetime is returned.
datetime local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second (tm_sec 60) has no place in a second-resolution wall clock.
    return make_datetime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59))
        .value_or(datetime{});
}

// Tells the cursor how to convert each column. string, and any kind not listed, falls through to
// text.
db::kind db_kind(column_kind kind) {
    switch (kind) {
    case column_kind::number:
        return db::kind::number;
    case column_kind::datetime:
        return db::kind::datetime;
    case column_kind::string:
        break;
    }
    return db::kind::text;
}

// Compares byte by byte through tolower on unsigned char, after checking that the lengths match.
// So "Text" equals "text", but "texts" does not.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns a missing definition (set_dataobject never succeeded) into an engine_error, so that
// callers can work with a plain reference.
const compiled_definition& bound(const std::shared_ptr<const compiled_definition>& def) {
    if (!def) {
        throw engine_error("the data store has no definition");
    }
    return *def;
}

// Conditions and visibility expressions count a true boolean or a non-zero number as true;
// null, like anything else, is false.
std::optional<bool> truth(const value& v) {
    // Returning nullopt for text, datetime and null lets each caller pick its own fallback: find
    // reads it as false, and visible keeps the object's default.
    if (v.is_bool()) {
        return v.as_bool();
    }
    if (v.is_number()) {
        return v.as_number().sign() != 0;
    }
    return std::nullopt;
}

} // namespace

// Evaluates the fields of one row. Computed fields are worked out when first asked for and
// remembered for the rest of this one evaluation, so a field used by several others is
// computed once; nothing is kept between evaluations, because page(), pageCount() and today()
// change while a view is printed.
class datastore::scope : public row_scope {
public:
    // memo_ gets one empty slot per computed field. row may be null when header or footer objects
    // are drawn without a row, and context is null outside printing.
    scope(const compiled_definition& def, const row_data* row, const print_context* context,
          long row_number)
        : def_(def), row_(row), context_(context), row_number_(row_number),
          memo_(def.field_count() - def.column_count()) {}

    // Example: with 3 columns and 2 computed fields, index 1 reads row value 1, and index 4 uses
    // memo slot 1. Slot 1 is evaluated on the first call and returned from the cache afterwards.
    // With no row, columns read as null.
    value field(std::size_t index) const override {
        if (index < def_.column_count()) {
            return row_ != nullptr ? row_->values[index] : value();
        }
        auto& slot = memo_[index - def_.column_count()];
        if (!slot) {
            slot = evaluate(def_.computed(index), def_.field_name(index));
        }
        return *slot;
    }

    // Outside printing, page and page count read as 0 and today() reads the clock.
    long page() const override { return context_ ? context_->page : 0; }
    long page_count() const override { return context_ ? context_->page_count : 0; }
    datetime today() const override { return context_ ? context_->today : local_now(); }

    // An engine_error passes through unchanged, so an error raised by a nested field is not
    // wrapped twice. Any other exception is rewrapped with the definition, the field or object
    // being evaluated and the row, e.g. "definition orders, total, row 3: ...".
    value evaluate(const expression& e, const std::string& what) const {
        try {
            return e.evaluate(*this);
        } catch (const engine_error&) {
            throw;
        } catch (const std::exception& failure) {
            throw engine_error("definition " + def_.name() + ", " + what + ", row " +
                               std::to_string(row_number_) + ": " + failure.what());
        }
    }

private:
    const compiled_definition& def_;
    const row_data* row_;
    const print_context* context_;
    long row_number_;
    // Mutable because field() is const yet fills the cache.
    mutable std::vector<std::optional<value>> memo_;
};

datastore::datastore() = default;
datastore::~datastore() = default;

// load_definition runs before any member changes, so if it throws the store keeps its previous
// definition, rows and texts. The print orientation restarts from the definition's setting.
void datastore::set_dataobject(const std::string& name) {
    auto loaded = load_definition(name);
    def_ = std::move(loaded);
    dataobject_ = name;
    rows_.clear();
    texts_.clear();
    current_ = 0;
    print_orientation_ = def_->def().print.orientation;
}

// Keeps a non-owning pointer, so the session must outlive any later retrieve.
int datastore::settransobject(db::session& session) {
    session_ = &session;
    return 1;
}

long datastore::retrieve(const std::vector<value>& args) {
    const auto& def = bound(def_);
    if (session_ == nullptr) {
        throw engine_error("definition " + def.name() + ": retrieve without a database session");
    }
    const auto& declared = def.def().arguments;
    if (args.size() != declared.size()) {
        throw engine_error("definition " + def.name() + " takes " +
                           std::to_string(declared.size()) + " retrieval arguments, not " +
                           std::to_string(args.size()));
    }
    // Arguments are matched to the declared ones by position, each bound under its declared name
    // and type.
    std::vector<db::bind> binds;
    for (std::size_t i = 0; i < args.size(); ++i) {
        binds.push_back({declared[i].name, declared[i].type, args[i]});
    }
    std::vector<db::kind> kinds;
    for (const auto& c : def.def().columns) {
        kinds.push_back(db_kind(c.kind));
    }

    // Old rows go before the query opens, so every outcome below starts from an empty store.
    rows_.clear();
    current_ = 0;
    try {
        auto cursor = session_->open(def.def().sql, binds, kinds);
        db::row fetched;
        while (cursor->next(fetched)) {
            // A row with the wrong number of values discards the rows read so far and throws
            // engine_error. That error is not caught by the db_error handler below.
            if (fetched.size() != kinds.size()) {
                rows_.clear();
                throw engine_error(
                    "definition " + def.name() + " declares " + std::to_string(kinds.size()) +
                    " columns but its query returns " + std::to_string(fetched.size()));
            }
            rows_.push_back({std::move(fetched)});
            // Resets the moved-from row so that the next fetch starts from an empty row.
            fetched = db::row();
        }
    } catch (const db::db_error&) {
        rows_.clear();
        return -1;
    }
    current_ = rows_.empty() ? 0 : 1;
    return rowcount();
}

int datastore::reset() {
    rows_.clear();
    current_ = 0;
    return 1;
}

long datastore::rowcount() const {
    return static_cast<long>(rows_.size());
}

// Only a parse failure gives -1; an evaluation failure at some row still throws engine_error. The
// range is clamped: first 0 and last 100 over 5 rows scans rows 1..5, while first greater than
// last, or no rows, returns 0. With no print context, page() is 0 and today() is the clock.
long datastore::find(std::string_view text, long first, long last) const {
    const auto& def = bound(def_);
    std::optional<expression> condition;
    try {
        condition = def.parse(text, "find");
    } catch (const expression_error&) {
        return -1;
    }
    const long from = std::max(first, 1L);
    const long to = std::min(last, rowcount());
    for (long row = from; row <= to; ++row) {
        const scope s(def, &rows_[static_cast<std::size_t>(row - 1)], nullptr, row);
        if (truth(s.evaluate(*condition, "find")).value_or(false)) {
            return row;
        }
    }
    return 0;
}

long datastore::getrow() const {
    return current_;
}

int datastore::setrow(long row) {
    if (row < 1 || row > rowcount()) {
        return -1;
    }
    current_ = row;
    return 1;
}

// The name is checked before the row, so an unknown name is reported even for a row out of range.
// Each call builds a fresh scope, so computed fields are evaluated again on every read.
value datastore::item(long row, std::string_view name) const {
    const auto& def = bound(def_);
    const auto index = def.field_index(name);
    if (!index) {
        throw engine_error("definition " + def.name() + " has no column or computed field \"" +
                           std::string(name) + "\"");
    }
    if (row < 1 || row > rowcount()) {
        throw engine_error("definition " + def.name() + ": row " + std::to_string(row) + " of " +
                           std::to_string(rowcount()) + " read for " + std::string(name));
    }
    const scope s(def, &rows_[static_cast<std::size_t>(row - 1)], nullptr, row);
    return s.field(*index);
}

namespace {

[[noreturn]] void mismatch(std::string_view name, long row, const char* wanted) {
    throw engine_error("row " + std::to_string(row) + ", " + std::string(name) +
                       ": the value is not " + wanted);
}

// null becomes nullopt and a number is returned as is. Any other kind throws through mismatch,
// which never returns, so no return follows it.
std::optional<decimal> as_number(const value& v, std::string_view name, long row) {
    if (v.is_null()) {
        return std::nullopt;
    }
    if (v.is_number()) {
        return v.as_number();
    }
    // A computed condition yields a boolean; read as a number it is 1 or 0.
    if (v.is_bool()) {
        return decimal(v.as_bool() ? 1 : 0);
    }
    mismatch(name, row, "a number");
}

} // namespace

// Only text values are accepted; numbers and datetimes are not converted, and they throw.
std::optional<std::string> datastore::getitemstring(long row, std::string_view name) const {
    const value v = item(row, name);
    if (v.is_null()) {
        return std::nullopt;
    }
    if (!v.is_text()) {
        mismatch(name, row, "a text");
    }
    return v.as_text();
}

std::optional<decimal> datastore::getitemnumber(long row, std::string_view name) const {
    return as_number(item(row, name), name, row);
}

// Uses exactly the same conversion as getitemnumber.
std::optional<decimal> datastore::getitemdecimal(long row, std::string_view name) const {
    return as_number(item(row, name), name, row);
}

// Only datetime values are accepted; text that reads as a date still throws.
std::optional<datetime> datastore::getitemdatetime(long row, std::string_view name) const {
    const value v = item(row, name);
    if (v.is_null()) {
        return std::nullopt;
    }
    if (!v.is_datetime()) {
        mismatch(name, row, "a datetime");
    }
    return v.as_datetime();
}

// Example with 4 rows: before 0 or 9 appends at 5, and before 2 inserts at 2. A store with no
// current row makes the new row current. With current row 3, inserting at 2 moves the current row
// to 4, so it still names the same row.
long datastore::insertrow(long before) {
    const auto& def = bound(def_);
    if (before < 0) {
        return -1;
    }
    row_data fresh;
    for (const auto& c : def.def().columns) {
        fresh.values.push_back(c.initial);
    }
    const long at = (before == 0 || before > rowcount()) ? rowcount() + 1 : before;
    rows_.insert(rows_.begin() + (at - 1), std::move(fresh));
    if (current_ == 0) {
        current_ = at;
    } else if (at <= current_) {
        ++current_;
    }
    return at;
}

// Columns are compared only by count and kind, never by name. The target must be a different
// store, so the iterators into rows_ stay valid while the target grows.
int datastore::rowsmove(long first, long last, buffer from, datastore& target, long before,
                        buffer to) {
    // Only the primary rows are kept; there is no deleted or filtered buffer to move from/to.
    if (from != buffer::primary || to != buffer::primary || &target == this || !def_ ||
        !target.def_) {
        return -1;
    }
    if (first < 1 || last < first || last > rowcount() || before < 0) {
        return -1;
    }
    const auto& mine = def_->def().columns;
    const auto& theirs = target.def_->def().columns;
    if (mine.size() != theirs.size() ||
        !std::equal(mine.begin(), mine.end(), theirs.begin(),
                    [](const column& a, const column& b) { return a.kind == b.kind; })) {
        return -1;
    }

    // Example: first 2 and last 4 give count 3, and before 0 appends those rows after the target's
    // last row.
    const long count = last - first + 1;
    const long at = (before == 0 || before > target.rowcount()) ? target.rowcount() + 1 : before;
    const auto begin = rows_.begin() + (first - 1);
    const auto end = rows_.begin() + last;
    target.rows_.insert(target.rows_.begin() + (at - 1), std::make_move_iterator(begin),
                        std::make_move_iterator(end));
    rows_.erase(begin, end);

    // Current rows follow the rows around them; a current row that moved away leaves the
    // nearest row that is still there current.
    if (current_ > last) {
        current_ -= count;
    } else if (current_ >= first) {
        current_ = std::min(first, rowcount());
    }
    // The target follows the insertrow rule, shifting by the number of rows moved.
    if (target.current_ == 0) {
        target.current_ = at;
    } else if (at <= target.current_) {
        target.current_ += count;
    }
    return 1;
}

int datastore::setredraw(bool on) {
    redraw_ = on;
    return 1;
}

std::string datastore::modify(std::string_view command) {
    const auto& def = bound(def_);
    const auto parsed = parse_modify_command(command);
    // Parse errors are handed back verbatim.
    if (!parsed.error.empty()) {
        return parsed.error;
    }
    // Everything is checked before anything changes: a command that fails part way leaves
    // every text as it was.
    std::vector<std::pair<const layout_object*, const std::string*>> changes;
    // Each item must name a text object and the attribute "text", both compared without regard to
    // case. The first item that fails returns its message.
    for (const auto& item : parsed.items) {
        const auto index = def.object_index(item.object);
        if (!index) {
            return "unknown object " + item.object;
        }
        const auto& object = def.def().objects[*index];
        if (object.kind != object_kind::text) {
            return "object " + item.object + " is not a text object";
        }
        if (!same_name(item.attribute, "text")) {
            return "object " + item.object + ": attribute " + item.attribute +
                   " cannot be modified";
        }
        changes.emplace_back(&object, &item.value);
    }
    // The key is the object's design name, not the spelling used in the command, so object_text
    // finds it whatever case was written. If one command sets the same object twice, the later
    // value wins.
    for (const auto& [object, text] : changes) {
        texts_.insert_or_assign(object->name, *text);
    }
    return "";
}

// Looks the name up without regard to case. For an object that is not a text object, this returns
// its text field unless modified.
std::string datastore::object_text(std::string_view name) const {
    const auto& def = bound(def_);
    const auto index = def.object_index(name);
    if (!index) {
        throw engine_error("definition " + def.name() + " has no object \"" + std::string(name) +
                           "\"");
    }
    const auto& object = def.def().objects[*index];
    const auto modified = texts_.find(object.name);
    return modified != texts_.end() ? modified->second : object.text;
}

const definition& datastore::layout() const {
    return bound(def_).def();
}

std::size_t datastore::object_position(const layout_object& object) const {
    const auto& def = bound(def_);
    const auto& objects = def.def().objects;
    // The renderer hands back objects of layout(); an object from elsewhere is found by name.
    if (!objects.empty() && &object >= objects.data() &&
        &object < objects.data() + objects.size()) {
        return static_cast<std::size_t>(&object - objects.data());
    }
    if (const auto index = def.object_index(object.name)) {
        return *index;
    }
    throw engine_error("definition " + def.name() + " has no object \"" + object.name + "\"");
}

std::string datastore::display_text(long row, const layout_object& object,
                                    const print_context& context) const {
    const auto& def = bound(def_);
    const std::size_t position = object_position(object);
    const auto& designed = def.def().objects[position];
    switch (designed.kind) {
    case object_kind::text:
        return object_text(designed.name);
    case object_kind::line:
        return "";
    case object_kind::column:
    case object_kind::computed:
        break;
    }
    const auto& plan = def.plan(position);
    // Header and footer objects are drawn without a row of their own (an empty view still
    // prints its header): columns then read as null, while computed fields are still worked
    // out, so that a page line needs no row.
    const bool has_row = row >= 1 && row <= rowcount();
    const scope s(def, has_row ? &rows_[static_cast<std::size_t>(row - 1)] : nullptr, &context,
                  row);
    value shown;
    // For a column with a code table, a matching entry's display text is returned as it stands and
    // skips the display format. Without a match, the stored value is formatted. An object with
    // neither a field nor an expression formats null.
    if (plan.field) {
        shown = s.field(*plan.field);
        if (*plan.field < def.column_count()) {
            const auto& table = def.def().columns[*plan.field].code_table;
            if (!table.empty()) {
                if (auto display = code_table_display(table, shown)) {
                    return *display;
                }
            }
        }
    } else if (plan.value) {
        shown = s.evaluate(*plan.value, designed.name);
    }
    return format_value(shown, designed.format);
}

// Example: "1\tstatus" whose status evaluates to 0 hides the object, while a text result leaves it
// shown through the default.
bool datastore::visible(long row, const layout_object& object, const print_context& context) const {
    const auto& def = bound(def_);
    const std::size_t position = object_position(object);
    const auto& plan = def.plan(position);
    if (!plan.visible) {
        return plan.visible_default;
    }
    const bool has_row = row >= 1 && row <= rowcount();
    const scope s(def, has_row ? &rows_[static_cast<std::size_t>(row - 1)] : nullptr, &context,
                  row);
    // A null result hides the object, as a null condition counts as false; a value that is no
    // number or boolean leaves the default.
    const value decided = s.evaluate(*plan.visible, def.def().objects[position].name);
    if (decided.is_null()) {
        return false;
    }
    return truth(decided).value_or(plan.visible_default);
}

} // namespace platform::engine
