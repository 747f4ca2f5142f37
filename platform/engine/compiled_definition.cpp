/*
 * Checks a definition and prepares it for evaluation. Columns and computed fields share one index
 * space, columns first and computed field j at column_count() + j, matched case-insensitively
 * through folded_names_. The constructor fills that list before anything else because the
 * expression resolvers look names up in it. It then rejects duplicate names, parses every computed
 * expression while recording which fields it names, and rejects circular dependencies. Finally it
 * resolves each object's field, value expression and visibility into a plan.
 */
#include "platform/engine/compiled_definition.hpp"

#include "platform/engine/datastore.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

namespace platform::engine {

namespace {

// Each byte is lowered on its own with std::tolower, so only single-byte letters fold.
std::string fold(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_identifier_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// 1-based position of the first use of `name` as a whole identifier outside string literals,
// so that an error about a reference points at it; 1 when it cannot be found.
std::size_t position_of_name(std::string_view text, std::string_view name) {
    const std::string wanted = fold(name);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A literal runs to the next quote of the same kind; an unclosed one hides the rest of the
        // text, so the name is not found and 1 is returned.
        if (c == '\'' || c == '"') {
            const std::size_t close = text.find(c, i + 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (is_identifier_start(c)) {
            std::size_t end = i;
            while (end < text.size() && is_identifier_char(text[end])) {
                ++end;
            }
            // Whole identifiers only: in "total_a + total", searching for total skips total_a and
            // matches at offset 10, giving 11.
            if (fold(text.substr(i, end - i)) == wanted) {
                return i + 1;
            }
            i = end;
        } else {
            ++i;
        }
    }
    return 1;
}

} // namespace

compiled_definition::compiled_definition(definition def) : def_(std::move(def)) {
    for (const auto& c : def_.columns) {
        folded_names_.push_back(fold(c.name));
    }
    for (const auto& f : def_.computed) {
        folded_names_.push_back(fold(f.name));
    }
    // Each name is compared with those before it, so the error names the later spelling: a column
    // Amount and a computed field amount report amount.
    for (std::size_t i = 0; i < folded_names_.size(); ++i) {
        if (std::find(folded_names_.begin(), folded_names_.begin() + static_cast<long>(i),
                      folded_names_[i]) != folded_names_.begin() + static_cast<long>(i)) {
            throw engine_error("definition " + def_.name + ": the field name " + field_name(i) +
                               " is used twice");
        }
    }
    compile_computed();
    compile_objects();
}

std::optional<std::size_t> compiled_definition::field_index(std::string_view name) const {
    const std::string wanted = fold(name);
    const auto found = std::find(folded_names_.begin(), folded_names_.end(), wanted);
    if (found == folded_names_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - folded_names_.begin());
}

const std::string& compiled_definition::field_name(std::size_t index) const {
    // With three columns, index 4 gives computed[1].
    return index < column_count() ? def_.columns[index].name
                                  : def_.computed[index - column_count()].name;
}

expression compiled_definition::parse(std::string_view text, const std::string& field) const {
    return expression::parse(text, [this](std::string_view name) { return field_index(name); },
                             {def_.name, field});
}

std::optional<std::size_t> compiled_definition::object_index(std::string_view name) const {
    const std::string wanted = fold(name);
    for (std::size_t i = 0; i < def_.objects.size(); ++i) {
        if (fold(def_.objects[i].name) == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

void compiled_definition::compile_computed() {
    // The resolver notes every field an expression names: that is the dependency graph in
    // which a circle would make evaluation recurse for ever.
    std::vector<std::vector<std::size_t>> uses(def_.computed.size());
    for (std::size_t i = 0; i < def_.computed.size(); ++i) {
        const auto& field = def_.computed[i];
        auto& used = uses[i];
        // The resolver records only names it resolves, columns included; computed_ is filled in
        // def_.computed order, matching uses.
        computed_.push_back(expression::parse(field.expression,
                                              [this, &used](std::string_view name) {
                                                  auto index = field_index(name);
                                                  if (index) {
                                                      used.push_back(*index);
                                                  }
                                                  return index;
                                              },
                                              {def_.name, field.name}));
    }

    enum class mark { unvisited, on_path, done };
    std::vector<mark> marks(def_.computed.size(), mark::unvisited);
    // Depth-first search: on_path marks fields on the current call chain, so reaching one again
    // means a circle. For a = b + 1 and b = a * 2, visit(a) enters b, b finds a on the path, and
    // the error, raised for b, points at a in b's expression.
    std::function<void(std::size_t)> visit = [&](std::size_t i) {
        marks[i] = mark::on_path;
        for (std::size_t used : uses[i]) {
            // Columns depend on nothing, so they end a path.
            if (used < column_count()) {
                continue;
            }
            const std::size_t j = used - column_count();
            if (marks[j] == mark::on_path) {
                const auto& field = def_.computed[i];
                throw expression_error(def_.name, field.name,
                                       position_of_name(field.expression, field_name(used)),
                                       "computed field " + field_name(used) +
                                           " depends on itself through " + field.name);
            }
            // Done fields were fully checked already, so each field is visited once.
            if (marks[j] == mark::unvisited) {
                visit(j);
            }
        }
        marks[i] = mark::done;
    };
    // Fields that no other field reaches still need their own start.
    for (std::size_t i = 0; i < def_.computed.size(); ++i) {
        if (marks[i] == mark::unvisited) {
            visit(i);
        }
    }
}

void compiled_definition::compile_objects() {
    for (const auto& object : def_.objects) {
        object_plan plan;
        // A named field must resolve; otherwise only a computed object with an expression gets a
        // value expression, and other objects get neither.
        if (!object.field.empty()) {
            plan.field = field_index(object.field);
            if (!plan.field) {
                throw engine_error("definition " + def_.name + ": object " + object.name +
                                   " shows the unknown field " + object.field);
            }
        } else if (object.kind == object_kind::computed && !object.expression.empty()) {
            plan.value = parse(object.expression, object.name);
        }

        // The visibility is a number, optionally followed by a tab and an expression: "1\tamount >
        // 0" gives default true plus the parsed expression, "0" gives false alone. With no tab,
        // substr takes the whole text as the number.
        const std::string_view visible = object.visible;
        const std::size_t tab = visible.find('\t');
        const std::string_view initial = visible.substr(0, tab);
        const auto default_number = decimal::parse(initial);
        if (!default_number) {
            throw engine_error("definition " + def_.name + ": object " + object.name +
                               " has the visibility \"" + object.visible +
                               "\" without a number before the expression");
        }
        // Any nonzero number, negative too, means visible by default.
        plan.visible_default = default_number->sign() != 0;
        if (tab != std::string_view::npos) {
            plan.visible = parse(visible.substr(tab + 1), object.name);
        }
        // plans_ follows def_.objects order, so an index from object_index also addresses the
        // matching plan.
        plans_.push_back(std::move(plan));
    }
}

} // namespace platform::engine
