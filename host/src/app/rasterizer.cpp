#include "app/rasterizer.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace orrim::app {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

bool choose_cpu_rasterizer(const std::filesystem::path& dri_dir) {
  if (has_render_node(dri_dir)) return false;
  bool set = false;
  for (const char* variable : {kCpuRenderingVariable, kNoCompositingVariable})
    if (!std::getenv(variable)) set = setenv(variable, "1", 0) == 0 || set;
  return set;
}

}  // namespace orrim::app
