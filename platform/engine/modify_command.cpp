/*
 * Reads a modification command in one forward pass of a reader that keeps a cursor pos_ and the
 * last problem_ message. Each helper either moves past what it recognised or sets problem_ and
 * returns false. read turns the first false into a failure result that carries the cursor's column
 * and no items, so items already collected are dropped.
 */
#include "platform/engine/modify_command.hpp"

#include <cctype>

namespace platform::engine {

namespace {

// Letters and digits as std::isalnum classifies them, plus '_'; there are no blanks around the
// '.', since read_name and expect follow each other directly.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

class reader {
public:
    explicit reader(std::string_view text) : text_(text) {}

    // Leading and trailing blanks are accepted. The check after each item demands at least one
    // blank before another item: "a.b='1'c.d='2'" fails at column 8, where 'c' starts.
    modify_command read() {
        modify_command result;
        skip_blanks();
        while (pos_ < text_.size()) {
            modify_item item;
            if (!read_name(item.object, "an object name") || !expect('.') ||
                !read_name(item.attribute, "an attribute name")) {
                return failure();
            }
            skip_blanks();
            if (!expect('=')) {
                return failure();
            }
            skip_blanks();
            if (!read_quoted(item.value)) {
                return failure();
            }
            result.items.push_back(std::move(item));
            const std::size_t before = pos_;
            skip_blanks();
            if (pos_ < text_.size() && pos_ == before) {
                problem_ = "expected a blank between two items";
                return failure();
            }
        }
        // Reached when the text is empty or holds only blanks.
        if (result.items.empty()) {
            problem_ = "the command is empty";
            return failure();
        }
        return result;
    }

private:
    // The column is the cursor plus one at the moment of failure, e.g. a failure at pos_ 0 reads
    // "column 1: ...".
    modify_command failure() const {
        return {{}, "column " + std::to_string(pos_ + 1) + ": " + problem_};
    }

    void skip_blanks() {
        while (pos_ < text_.size() && is_blank(text_[pos_])) {
            ++pos_;
        }
    }

    bool read_name(std::string& out, const char* what) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            problem_ = std::string("expected ") + what;
            return false;
        }
        out.assign(text_.substr(start, pos_ - start));
        return true;
    }

    bool expect(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        problem_ = std::string("expected '") + c + "'";
        return false;
    }

    // A tilde before any character other than a quote, double quote or tilde, or as the last
    // character, is kept as it is, so 'a~b' gives a~b. Only the opening kind of quote closes the
    // value, so "it's" needs no escape. When the value is not closed, pos_ goes back to the
    // opening quote, so the column points at it.
    bool read_quoted(std::string& out) {
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"')) {
            problem_ = "expected a quoted value";
            return false;
        }
        const char quote = text_[pos_];
        const std::size_t start = pos_++;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return true;
            }
            if (c == '~' && pos_ + 1 < text_.size()) {
                const char next = text_[pos_ + 1];
                if (next == '\'' || next == '"' || next == '~') {
                    out += next;
                    pos_ += 2;
                    continue;
                }
            }
            out += c;
            ++pos_;
        }
        pos_ = start;
        problem_ = "the quoted value is not closed";
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string problem_;
};

} // namespace

modify_command parse_modify_command(std::string_view command) {
    return reader(command).read();
}

} // namespace platform::engine
