#pragma once

#include <stdexcept>

namespace platform::render {

/// A report cannot be drawn as designed: a font family is not installed, or a drawing
/// surface failed. Nothing half-drawn is worth delivering, so callers treat it as a runtime
/// error.
class render_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform::render
