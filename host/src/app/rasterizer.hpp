#pragma once
// How the web processes rasterize. Mesa draws GL on a graphics device through its
// render node (/dev/dri/renderD*); a machine without one only has GL drawn in
// software (llvmpipe), where WebKit's GPU path compiles every shader on the CPU
// and composites through it, several times slower than Skia's own CPU
// rasterizer. There the web processes are told to rasterize on the CPU.
#include <filesystem>

namespace orrim::app {

constexpr const char* kCpuRenderingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether `dri_dir` holds a render node.
bool has_render_node(const std::filesystem::path& dri_dir);

// Sets the variable to "1" when there is no render node and the user has not set
// it already; answers whether it did. Runs before any thread or web process
// starts, since WebKit reads the variable once per process.
bool choose_cpu_rasterizer(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace orrim::app
