/*
 * Builds the record the application starts from and ends the process if that fails.
 * create_context() passes the settings to a new thread in a ThreadJob, the thread fills in the
 * context through build_context(), and the caller takes it out after joining. Exceptions become a
 * flag on the job, so the decision to exit is made on the calling thread, through fatal().
 */
#include "app/context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/rules.hpp"

// The window icon's pixels, linked in from the build's icon set.
extern "C" const unsigned char orrim_window_icon_rgba[];
// Only its address matters: the distance from the first symbol is the icon's size in bytes.
extern "C" const unsigned char orrim_window_icon_rgba_end[];

namespace orrim::app {

namespace {

// Cut to "generated vemmo" when it is set, since pthread_setname_np refuses longer names.
constexpr const char* kContextThreadName = "generated vemmo context creation";
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Lives on create_context()'s stack and is used by both threads without a lock: the new thread
// works on it until it ends, and the creator reads it only after the join.
struct ThreadJob {
  Settings settings;
  std::optional<Context> context;
  bool failed = false;
};

Context build_context(Settings settings) {
  Context ctx;
  ctx.config = app_config();
  ctx.settings = std::move(settings);
  ctx.store = &store::Store::embedded();
  // The main window opens this document, so its absence stops start-up here.
  if (!ctx.store->find("/index.html")) throw std::runtime_error("the content store has no /index.html");
  ctx.window_icon = std::span<const unsigned char>(orrim_window_icon_rgba,
                                                   orrim_window_icon_rgba_end - orrim_window_icon_rgba);
  // 16 x 16 x 4 = 1024 bytes.
  constexpr std::size_t icon_bytes = Context::kWindowIconSize * Context::kWindowIconSize * 4;
  if (ctx.window_icon.size() != icon_bytes) throw std::runtime_error("the window icon is not 16 x 16 RGBA");
  return ctx;
}

void* context_thread(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  // The kernel keeps at most 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), std::string(kContextThreadName).substr(0, 15).c_str());
  // An exception leaving a thread's start function would terminate the process before
  // create_context() could report it.
  try {
    job->context = build_context(std::move(job->settings));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orrim-tools: %s\n", e.what());
    job->failed = true;
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

AppConfig app_config() {
  AppConfig c;
  WindowDefinition& w = c.main_window;
  w.label = "main";
  w.url = std::string(bridge::kContentOrigin) + "/index.html";
  w.title = "Orrim Tools";
  w.width = 1280;
  w.height = 850;
  w.min_width = 900;
  w.min_height = 650;
  w.resizable = true;
  w.decorations = false;
  w.shadow = true;
  w.transparent = false;
  w.center = true;
  w.focus = true;
  w.visible = true;
  return c;
}

void fatal(std::string_view message) {
  // The precision bounds the output, because a string_view need not end in a zero.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors and need not flush streams, hence the
  // flush above.
  std::_Exit(101);
}

Context create_context(Settings settings) {
  ThreadJob job{std::move(settings), std::nullopt, false};
  pthread_attr_t attr;
  pthread_t thread;
  // Each step runs only if the one before succeeded, so started means that there is a thread to
  // join.
  bool started = pthread_attr_init(&attr) == 0 &&
                 pthread_attr_setstacksize(&attr, kContextThreadStack) == 0 &&
                 pthread_create(&thread, &attr, context_thread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  // For a std::exception the thread has already printed the cause, so this message follows it as a
  // second line.
  if (job.failed || !job.context) fatal("the generated Vemmo `Context` panicked during creation");
  return std::move(*job.context);
}

}  // namespace orrim::app
