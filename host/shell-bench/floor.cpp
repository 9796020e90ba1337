// The floor of the shell's start-up time: a bare GTK window with a WebKit web
// view loading a tiny page from a custom scheme, nothing else. The start-up
// benchmark runs it next to orrim-tools and compares the two.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/process_clock.hpp"

namespace {

// The script rewrites the paragraph, so loading this page includes running JavaScript and not only
// parsing markup.
constexpr char kPage[] =
    "<!doctype html><html><head><title>floor</title></head>"
    "<body><p id=p>floor</p><script>document.getElementById('p').textContent = "
    "'ready';</script></body></html>";

void answer(WebKitURISchemeRequest* request, gpointer) {
  // The null destroy function means that the stream borrows kPage without freeing it, which works
  // because the array has static storage and outlives every request.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  // The length leaves out the terminating zero. The request takes its own reference to the stream,
  // so the one held here is dropped on the next line.
  webkit_uri_scheme_request_finish(request, stream, std::strlen(kPage), "text/html");
  g_object_unref(stream);
}

void report(const char* what) {
  std::fprintf(stderr, "floor: main page %s (%.0f ms after process start)\n", what,
               orrim::app::ms_since_process_start());
  std::fflush(stderr);
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) report("requested");
  if (event == WEBKIT_LOAD_COMMITTED) report("committed");
  if (event == WEBKIT_LOAD_FINISHED) report("loaded");
}

}  // namespace

int main(int argc, char** argv) {
  // Unlike gtk_init, this returns false when there is no display, which lets the program print its
  // own message and exit with code 1.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "floor: cannot open display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", answer, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(
      webkit_web_context_get_security_manager(context), "floor");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 850);
  // The same start-up report as orrim-tools --trace-startup gives.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start so that the listener is in place before DOMContentLoaded fires. By
  // then the page's inline script has run.
  WebKitUserScript* trace = webkit_user_script_new(
      "window.addEventListener('DOMContentLoaded', function () {"
      " window.webkit.messageHandlers.trace.postMessage('started'); });",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, trace);
  webkit_user_script_unref(trace);
  webkit_user_content_manager_register_script_message_handler(content, "trace");
  // The signal detail, the registered handler and the name under messageHandlers must all be
  // "trace", or the message never reaches report().
  g_signal_connect(content, "script-message-received::trace",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) { report("started"); }),
                   nullptr);
  // Both properties can be set only at construction, hence g_object_new with the context that
  // knows the scheme and the manager that holds the script.
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  // Connected before the load begins, so the "requested" line is not missed.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
