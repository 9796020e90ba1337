/*
 * Checks when the program falls back to drawing on the CPU, using made-up device folders and the
 * real process environment. Each check passes a folder, or the name of one that does not exist, to
 * the code under test, then compares the result, the environment and the list of variables meant
 * for web processes. The second test is one sequence: the environment belongs to the whole
 * process, so each stage starts from what the one before it left behind.
 */
#include "app/rasterizer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orrim::app::choose_cpu_rasterizer;
using orrim::app::has_render_node;
using orrim::app::kCpuRenderingVariable;
using orrim::app::kNoCompositingVariable;
using orrim::app::variables_set_for_web_processes;
using Set = std::vector<std::string>;

namespace {

Set set_for_web_processes() {
  const auto& v = variables_set_for_web_processes();
  return Set(v.begin(), v.end());
}

// The process id in the name keeps two test programs running at once apart, but within one process
// all objects share the folder, so one must be gone before the next is made. The "by-path" folder
// is always present, so even the case without entries has something in it that is not a render
// node.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("orrim-dri-" + std::to_string(getpid()));
  explicit TempDir(const std::vector<std::string>& entries) {
    fs::remove_all(path);
    fs::create_directories(path / "by-path");
    for (const auto& e : entries) std::ofstream(path / e).put('\n');
  }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(Rasterizer, RenderNodeIsFoundByName) {
  const struct {
    std::vector<std::string> entries;
    bool render_node;
  } cases[] = {
      {{}, false},
      {{"card0"}, false},  // a display device alone draws nothing for GL clients
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  for (const auto& c : cases) {
    TempDir dir(c.entries);
    EXPECT_EQ(has_render_node(dir.path), c.render_node) << testing::PrintToString(c.entries);
  }
  EXPECT_FALSE(has_render_node("/nonexistent/dri"));
}

TEST(Rasterizer, CpuDrawingIsChosenOnlyWithoutRenderNodeAndNeverOverTheUser) {
  const auto value = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v ? std::string(v) : std::string("(unset)");
  };
  unsetenv(kCpuRenderingVariable);
  unsetenv(kNoCompositingVariable);
  {
    TempDir gpu({"card0", "renderD128"});
    EXPECT_FALSE(choose_cpu_rasterizer(gpu.path));
    EXPECT_EQ(value(kCpuRenderingVariable), "(unset)");
    EXPECT_EQ(value(kNoCompositingVariable), "(unset)");
    EXPECT_EQ(set_for_web_processes(), Set{});
  }
  EXPECT_TRUE(choose_cpu_rasterizer("/nonexistent/dri"));
  EXPECT_EQ(value(kCpuRenderingVariable), "1");
  EXPECT_EQ(value(kNoCompositingVariable), "1");
  EXPECT_EQ(set_for_web_processes(), (Set{kCpuRenderingVariable, kNoCompositingVariable}));

  // The user's own choice stands, for each variable on its own.
  setenv(kCpuRenderingVariable, "0", 1);
  unsetenv(kNoCompositingVariable);
  EXPECT_TRUE(choose_cpu_rasterizer("/nonexistent/dri"));
  EXPECT_EQ(value(kCpuRenderingVariable), "0");
  EXPECT_EQ(value(kNoCompositingVariable), "1");
  // The list holds only what the call set itself, so a variable that already had a value is left
  // out.
  EXPECT_EQ(set_for_web_processes(), Set{kNoCompositingVariable});  // the user's stays in launched programs

  setenv(kNoCompositingVariable, "0", 1);
  // False although there is no render node: both variables already had values, so nothing was left
  // to set.
  EXPECT_FALSE(choose_cpu_rasterizer("/nonexistent/dri"));
  EXPECT_EQ(value(kCpuRenderingVariable), "0");
  EXPECT_EQ(value(kNoCompositingVariable), "0");
  EXPECT_EQ(set_for_web_processes(), Set{});
  unsetenv(kCpuRenderingVariable);
  unsetenv(kNoCompositingVariable);
}
