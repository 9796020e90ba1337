// Control channel for the desktop tests, present only with --test-control. A
// client sends one JSON object per line and gets one JSON object per line back:
//   {"id":1,"cmd":"windows"}                       → {"id":1,"ok":true,"windows":[{label,xid,uri,title}]}
//   {"id":2,"cmd":"eval","label":"main","js":"…"} → {"id":2,"ok":true,"value":…}
// "js" is the body of an async function: `return` gives the value, `await` works.
#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shell/gtk.desktop.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

struct Connection {
  Desktop* desktop;
  GSocketConnection* socket;
  GDataInputStream* in;
  GOutputStream* out;
  int pending = 0;
  bool closed = false;
};

void release(Connection* c) {
  if (!c->closed || c->pending > 0) return;
  g_object_unref(c->in);
  g_object_unref(c->socket);
  delete c;
}

void send(Connection* c, const json& reply) {
  if (c->closed) return;
  std::string line = reply.dump() + "\n";
  g_output_stream_write_all(c->out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

struct EvalJob {
  Connection* connection;
  json id;
};

void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<EvalJob*>(data);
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
  job->connection->pending--;
  send(job->connection, reply);
  release(job->connection);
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
      list.push_back({{"label", w->label()},
                      {"xid", w->x_window_id()},
                      {"uri", w->document_uri()},
                      {"title", title ? title : ""}});
    }
    return send(c, {{"id", id}, {"ok", true}, {"windows", list}});
  }
  if (cmd == "eval") {
    if (!request.contains("label") || !request["label"].is_string() || !request.contains("js") ||
        !request["js"].is_string())
      return fail("eval needs \"label\" and \"js\"");
    AppWindow* w = c->desktop->find(request["label"].get<std::string>());
    if (!w) return fail("no window labelled " + request["label"].get<std::string>());
    const std::string js = request["js"];
    c->pending++;
    webkit_web_view_call_async_javascript_function(w->view(), js.c_str(), static_cast<gssize>(js.size()),
                                                   nullptr, nullptr, nullptr, nullptr, on_eval_done,
                                                   new EvalJob{c, id});
    return;
  }
  fail("unknown command " + cmd);
}

void read_next(Connection* c);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  gsize length = 0;
  char* line =
      g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!line) {  // end of stream or error: the client went away
    c->closed = true;
    release(c);
    return;
  }
  handle_line(c, std::string(line, length));
  g_free(line);
  read_next(c);
}

void read_next(Connection* c) {
  g_data_input_stream_read_line_async(c->in, G_PRIORITY_DEFAULT, nullptr, on_line, c);
}

}  // namespace

TestControl::TestControl(Desktop& desktop, const std::string& socket_path)
    : desktop_(desktop), path_(socket_path) {
  unlink(path_.c_str());
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path_.c_str());
  GError* error = nullptr;
  mode_t old_mask = umask(0077);  // only the test's user may drive the app
  bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  umask(old_mask);
  g_object_unref(address);
  if (!ok) {
    g_printerr("orrim-tools: test control: %s\n", error ? error->message : "cannot listen");
    g_clear_error(&error);
    g_object_unref(service);
    return;
  }
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service);
  service_ = service;
}

TestControl::~TestControl() {
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
    unlink(path_.c_str());
  }
}

gboolean TestControl::on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto* self = static_cast<TestControl*>(data);
  auto* c = new Connection{&self->desktop_, G_SOCKET_CONNECTION(g_object_ref(socket)), nullptr, nullptr};
  c->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  c->out = g_io_stream_get_output_stream(G_IO_STREAM(socket));
  read_next(c);
  return TRUE;
}

}  // namespace orrim::shell
