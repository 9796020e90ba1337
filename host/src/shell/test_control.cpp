// Control channel for the desktop tests, present only with --test-control. A
// client sends one JSON object per line and gets one JSON object per line back:
//   {"id":1,"cmd":"windows"}                       →
//   {"id":1,"ok":true,"windows":[{label,xid,uri,title,notice,background:[r,g,b,a]}]}
//   {"id":2,"cmd":"eval","label":"main","js":"…"} → {"id":2,"ok":true,"value":…}
// "js" is the body of an async function: `return` gives the value, `await` works.
// With "world":"name" it runs in that script world instead of the page's.
//   {"id":3,"cmd":"frame-script","label":"main","js":"…"} → {"id":3,"ok":true}
// runs "js" in the page's world of every frame of the window's documents loaded
// from then on, at their start, as a page script of that frame would run.
//
// The socket is made only inside a directory that is the user's alone, never over
// anything but a stale socket, and all reading and writing is asynchronous, so a
// client that stops reading costs memory up to a cap, never the main loop.
#include <gio/gunixsocketaddress.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>

#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxLine = 4u << 20;     // one request
constexpr std::size_t kMaxQueued = 64u << 20;  // replies the client has not taken yet

struct Connection {
  Connection(Desktop* d, GSocketConnection* s) : desktop(d), socket(s) {}
  Desktop* desktop;
  GSocketConnection* socket;
  GCancellable* cancel = g_cancellable_new();
  std::string input;  // read, not yet a whole line
  char buffer[64 * 1024];
  std::deque<std::string> output;  // the front one is being written
  std::size_t queued = 0;
  bool writing = false;
  bool closed = false;
  int refs = 1;  // the read loop; each write and evaluation in flight holds one more
};

void unref(Connection* c) {
  if (--c->refs > 0) return;
  g_io_stream_close(G_IO_STREAM(c->socket), nullptr, nullptr);
  g_object_unref(c->socket);
  g_object_unref(c->cancel);
  delete c;
}

// Stops reading and writing; what is in flight ends with "cancelled".
void close_connection(Connection* c) {
  if (c->closed) return;
  c->closed = true;
  g_cancellable_cancel(c->cancel);
}

void write_next(Connection* c);

void on_written(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  guarded("test control write", [&] {
    const bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
    c->writing = false;
    c->queued -= c->output.front().size();
    c->output.pop_front();
    if (!ok)
      close_connection(c);
    else if (!c->closed && !c->output.empty())
      write_next(c);
  });
  unref(c);
}

void write_next(Connection* c) {
  c->writing = true;
  c->refs++;
  const std::string& line = c->output.front();
  g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(c->socket)), line.data(),
                                  line.size(), G_PRIORITY_DEFAULT, c->cancel, on_written, c);
}

void send(Connection* c, const json& reply) {
  if (c->closed) return;
  std::string line = reply.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  if (c->queued + line.size() > kMaxQueued) {
    g_printerr("orrim-tools: test control: the client does not read its replies; closing it\n");
    return close_connection(c);
  }
  c->queued += line.size();
  c->output.push_back(std::move(line));
  if (!c->writing) write_next(c);
}

struct EvalJob {
  Connection* connection;
  json id;
};

void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<EvalJob*>(data);
  guarded("test control eval", [&] {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    json reply = {{"id", job->id}};
    if (!value) {
      reply["ok"] = false;
      reply["error"] = error ? error->message : "evaluation failed";
      g_clear_error(&error);
    } else {
      char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
      reply["ok"] = true;
      reply["value"] = text ? json::parse(text, nullptr, false) : json();
      if (reply["value"].is_discarded()) reply["value"] = nullptr;
      g_free(text);
      g_object_unref(value);
    }
    send(job->connection, reply);
  });
  unref(job->connection);
  delete job;
}

void handle_line(Connection* c, const std::string& line) {
  json request = json::parse(line, nullptr, false);
  json id = request.is_object() && request.contains("id") ? request["id"] : json();
  auto fail = [&](const std::string& why) { send(c, {{"id", id}, {"ok", false}, {"error", why}}); };
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
    return fail("expected {\"cmd\": ...}");
  const std::string cmd = request["cmd"];
  if (cmd == "windows") {
    json list = json::array();
    for (AppWindow* w : c->desktop->windows()) {
      const char* title = gtk_window_get_title(w->window());
      GdkRGBA bg{};
      webkit_web_view_get_background_color(w->view(), &bg);
      const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
      list.push_back({{"label", w->label()},
                      {"xid", w->x_window_id()},
                      {"uri", w->document_uri()},
                      {"title", title ? title : ""},
                      {"notice", w->showing_notice()},
                      {"background", {byte(bg.red), byte(bg.green), byte(bg.blue), byte(bg.alpha)}}});
    }
    return send(c, {{"id", id}, {"ok", true}, {"windows", list}});
  }
  // eval and frame-script: a script for the window named by "label".
  AppWindow* w = nullptr;
  std::string js;
  if (cmd == "eval" || cmd == "frame-script") {
    if (!request.contains("label") || !request["label"].is_string() || !request.contains("js") ||
        !request["js"].is_string())
      return fail(cmd + " needs \"label\" and \"js\"");
    w = c->desktop->find(request["label"].get<std::string>());
    if (!w) return fail("no window labelled " + request["label"].get<std::string>());
    js = request["js"];
  }
  if (cmd == "eval") {
    std::string world;
    if (request.contains("world")) {
      if (!request["world"].is_string()) return fail("\"world\" must be a string");
      world = request["world"];
    }
    c->refs++;
    webkit_web_view_call_async_javascript_function(w->view(), js.c_str(), static_cast<gssize>(js.size()),
                                                   nullptr, world.empty() ? nullptr : world.c_str(), nullptr,
                                                   nullptr, on_eval_done, new EvalJob{c, id});
    return;
  }
  if (cmd == "frame-script") {
    WebKitUserScript* script =
        webkit_user_script_new(js.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(w->view()), script);
    webkit_user_script_unref(script);
    return send(c, {{"id", id}, {"ok", true}});
  }
  fail("unknown command " + cmd);
}

void read_next(Connection* c);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  const bool again = guarded("test control read", [&] {
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    if (n <= 0) {  // end of stream, an error, or cancelled: the client is gone
      close_connection(c);
      return false;
    }
    c->input.append(c->buffer, static_cast<std::size_t>(n));
    for (std::size_t end; !c->closed && (end = c->input.find('\n')) != std::string::npos;) {
      const std::string line = c->input.substr(0, end);
      c->input.erase(0, end + 1);
      handle_line(c, line);
    }
    if (c->input.size() > kMaxLine) close_connection(c);
    return !c->closed;
  });
  if (again)
    read_next(c);
  else
    unref(c);  // the read loop's reference
}

void read_next(Connection* c) {
  g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(c->socket)), c->buffer, sizeof c->buffer,
                            G_PRIORITY_DEFAULT, c->cancel, on_read, c);
}

// Why `path` cannot take the control socket, or "" when it can. Only a stale
// socket (one nobody answers on) is replaced; any other file stays untouched.
std::string check_path(const std::string& path) {
  const std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0)
    return "its directory cannot be used (" + std::string(std::strerror(errno)) + ")";
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return "its directory must be private (yours alone, mode 700)";
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::strerror(errno);
  }
  if (!S_ISSOCK(st.st_mode)) return "the path exists and is not a socket; it was left alone";
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return "the path is too long for a socket";
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool answered = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  if (answered) return "another program is listening on it";
  if (::unlink(path.c_str()) != 0)
    return "the stale socket cannot be removed (" + std::string(std::strerror(errno)) + ")";
  return {};
}

}  // namespace

TestControl::TestControl(Desktop& desktop, const std::string& socket_path)
    : desktop_(desktop), path_(socket_path) {
  error_ = check_path(path_);
  if (!error_.empty()) return;
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path_.c_str());
  GError* error = nullptr;
  mode_t old_mask = umask(0077);  // only the test's user may drive the app
  bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  umask(old_mask);
  g_object_unref(address);
  if (!ok) {
    error_ = error ? error->message : "cannot listen";
    g_clear_error(&error);
    g_object_unref(service);
    return;
  }
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service);
  service_ = service;
}

TestControl::~TestControl() {
  if (!service_) return;
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
  // Removed only while it is still the socket made here.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(path_.c_str());
}

gboolean TestControl::on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  return guarded("test control connection", [&]() -> gboolean {
    auto* self = static_cast<TestControl*>(data);
    auto* c = new Connection(&self->desktop_, G_SOCKET_CONNECTION(g_object_ref(socket)));
    read_next(c);
    return TRUE;
  });
}

}  // namespace orrim::shell
