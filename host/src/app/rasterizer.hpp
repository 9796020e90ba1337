#pragma once
// How the web processes draw. Mesa draws GL on a graphics device through its
// render node (/dev/dri/renderD*); a machine without one only has GL drawn in
// software (llvmpipe), where WebKit's GPU path compiles every shader on the CPU
// and composites every frame through it, several times slower than Skia's own CPU
// rasterizer painting straight into the window's picture. There the web processes
// are told to rasterize on the CPU and to leave accelerated compositing off.
#include <filesystem>
#include <vector>

namespace orrim::app {

constexpr const char* kCpuRenderingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kNoCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Whether `dri_dir` holds a render node.
bool has_render_node(const std::filesystem::path& dri_dir);

// Sets both variables to "1" when there is no render node, each unless the user has
// set it already; answers whether it set any. Runs before any thread or web process
// starts, since WebKit reads the variables once per process.
bool choose_cpu_rasterizer(const std::filesystem::path& dri_dir = "/dev/dri");

// Whether the web processes draw with accelerated compositing, which is what a see-through
// window needs: without it WebKit blends each repaint of a transparent page over what
// it drew before, so replaced text shows through the new (the doubled labels of a
// widget whose font arrived after its first paint).
bool web_processes_composite();

// The variables the last choose_cpu_rasterizer() set. They are meant for this
// program's web processes only: a program it launches (the system browser for a
// link) gets them removed from its environment.
const std::vector<const char*>& variables_set_for_web_processes();

}  // namespace orrim::app
