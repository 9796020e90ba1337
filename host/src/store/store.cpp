// placeholder: replaced by the real store
#include "store/store.hpp"
namespace orrim::store {
const Entry* Store::find(std::string_view) const noexcept { return nullptr; }
std::optional<std::vector<unsigned char>> Store::get(std::string_view) const { return std::nullopt; }
Response Store::serve(std::string_view, std::string_view) const { return {}; }
std::string request_key(std::string_view url) { return std::string(url); }
std::string content_type(std::string_view, std::span<const unsigned char>) { return "text/html"; }
}
