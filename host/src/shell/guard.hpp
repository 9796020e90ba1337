#pragma once
// GLib, GTK and WebKit call us from C. An exception must never unwind through their
// frames (that aborts the program), so every callback runs its body through
// `guarded`, which reports the failure and answers the callback's neutral value.

#include <glib.h>

#include <exception>
#include <type_traits>

namespace orrim::shell {

template <typename F>
auto guarded(const char* where, F&& body) noexcept -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  try {
    return body();
  } catch (const std::exception& e) {
    g_printerr("orrim-tools: %s failed: %s\n", where, e.what());
  } catch (...) {
    g_printerr("orrim-tools: %s failed\n", where);
  }
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace orrim::shell
