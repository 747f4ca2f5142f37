#include "platform/engine/registry.hpp"

#include "platform/engine/compiled_definition.hpp"
#include "platform/engine/datastore.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace platform::engine {

namespace {

struct entry {
    std::function<definition()> maker;
    std::shared_ptr<const compiled_definition> loaded;
};

struct registry {
    std::mutex lock;
    std::map<std::string, entry> entries; // by lower-cased name
};

registry& the_registry() {
    static registry instance;
    return instance;
}

std::string fold(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

void register_definition(const std::string& name, std::function<definition()> maker) {
    auto& reg = the_registry();
    std::lock_guard guard(reg.lock);
    reg.entries[fold(name)] = entry{std::move(maker), nullptr};
}

std::shared_ptr<const compiled_definition> load_definition(const std::string& name) {
    auto& reg = the_registry();
    std::lock_guard guard(reg.lock);
    const auto found = reg.entries.find(fold(name));
    if (found == reg.entries.end()) {
        throw engine_error("no report definition named \"" + name + "\"");
    }
    auto& e = found->second;
    // A maker whose definition fails to compile is tried again on the next load, so the error
    // is reported every time rather than only once.
    if (!e.loaded) {
        e.loaded = std::make_shared<const compiled_definition>(e.maker());
    }
    return e.loaded;
}

} // namespace platform::engine
