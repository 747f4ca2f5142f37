#pragma once

#include "platform/engine/definition.hpp"
#include "platform/engine/expression.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

/// A definition ready to run: every expression it holds parsed once, every field name
/// resolved to an index. Fields are numbered columns first (in select order), then computed
/// fields (in declared order). Immutable once built, so data stores share it.
class compiled_definition {
public:
    /// What a layout object needs at run time, by the object's position in `objects`.
    struct object_plan {
        /// The field a column or computed object shows; nullopt for text objects, lines and
        /// computed objects with their own expression.
        std::optional<std::size_t> field;
        /// A computed object's own expression (no named field).
        std::optional<expression> value;
        /// Visibility: the default, and the expression that decides per row when there is one.
        bool visible_default = true;
        std::optional<expression> visible;
    };

    /// Throws expression_error for a malformed expression, a name the definition does not
    /// have, or computed fields that use each other in a circle; engine_error for two fields
    /// of the same name, a visibility without a readable default, or an object showing an
    /// unknown field.
    explicit compiled_definition(definition def);

    const definition& def() const { return def_; }
    const std::string& name() const { return def_.name; }

    std::size_t column_count() const { return def_.columns.size(); }
    std::size_t field_count() const { return def_.columns.size() + computed_.size(); }
    /// Index of a column or computed field, names compared without regard to case.
    std::optional<std::size_t> field_index(std::string_view name) const;
    /// The name of a field index.
    const std::string& field_name(std::size_t index) const;

    /// The parsed expression of field `index`, which must be a computed field.
    const expression& computed(std::size_t index) const {
        return computed_[index - column_count()];
    }

    /// Parses an expression over this definition's fields (used by `find`). Throws
    /// expression_error.
    expression parse(std::string_view text, const std::string& field) const;

    /// The plan of `objects[index]`.
    const object_plan& plan(std::size_t index) const { return plans_[index]; }
    /// Index of the layout object of that name (without regard to case).
    std::optional<std::size_t> object_index(std::string_view name) const;

private:
    void compile_computed();
    void compile_objects();

    definition def_;
    std::vector<std::string> folded_names_; ///< lower-cased field names, by index
    std::vector<expression> computed_;
    std::vector<object_plan> plans_;
};

} // namespace platform::engine
