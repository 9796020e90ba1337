/*
 * Chooses CPU drawing through environment variables and keeps the names it set itself in
 * set_by_us, apart from those the user had set.
 */
#include "app/rasterizer.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace orrim::app {

bool has_render_node(const std::filesystem::path& dri_dir) {
  // With an error code instead of exceptions, a missing or unreadable folder counts as having no
  // render node.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

namespace {
std::vector<const char*> set_by_us;
}  // namespace

bool choose_cpu_rasterizer(const std::filesystem::path& dri_dir) {
  set_by_us.clear();
  if (has_render_node(dri_dir)) return false;
  for (const char* variable : {kCpuRenderingVariable, kNoCompositingVariable})
    if (!std::getenv(variable) && setenv(variable, "1", 0) == 0) set_by_us.push_back(variable);
  return !set_by_us.empty();
}

const std::vector<const char*>& variables_set_for_web_processes() { return set_by_us; }

bool web_processes_composite() {
  const char* off = std::getenv(kNoCompositingVariable);
  // Any value but "0", even an empty one, counts as compositing switched off.
  return !off || std::string_view(off) == "0";
}

}  // namespace orrim::app
