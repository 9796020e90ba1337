// The one web context all windows share: the content scheme answered from the
// store, and local storage kept under the user's data folder.
#include <libsoup/soup.h>

#include <cstdlib>
#include <string>

#include "app/chosen_file.hpp"
#include "app/content.hpp"
#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

std::string xdg_dir(const char* variable, const char* fallback_under_home) {
  const char* v = std::getenv(variable);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : g_get_home_dir()) + "/" + fallback_under_home;
}

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

struct Scheme {
  const app::Context* context;
  Desktop* desktop;
};

// Everything that can throw happens before the request is finished, so a failure
// still finishes it, once, with an error.
void answer_request_unguarded(WebKitURISchemeRequest* request, const Scheme* scheme) {
  const app::Context* ctx = scheme->context;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !bridge::is_content_origin(uri)) {
    fail_request(request, G_IO_ERROR_NOT_FOUND,
                 ("not a document of the app: " + std::string(uri ? uri : "")).c_str());
    return;
  }
  if (auto token = app::log_file_token(uri)) return answer_log_file(request, *scheme->desktop, *token);
  store::Response r = app::answer(*ctx->store, ctx->settings, uri, bridge::kContentOrigin);
  if (r.status != 200 && r.body.empty()) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, r.error.c_str());
    return;
  }
  // The decoded body moves into the stream without another copy.
  auto* body = new std::vector<unsigned char>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const bool answered = guarded("content request", [&] {
    answer_request_unguarded(request, static_cast<const Scheme*>(data));
    return true;
  });
  if (!answered) fail_request(request, G_IO_ERROR_FAILED, "internal error");
}

}  // namespace

GPtr<WebKitWebContext> make_web_context(const app::Context& ctx, Desktop& desktop) {
  std::string id(ctx.config.identifier);
  std::string data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") + "/" + id;
  std::string cache_dir = xdg_dir("XDG_CACHE_HOME", ".cache") + "/" + id;
  GPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  GPtr<WebKitWebContext> web(webkit_web_context_new_with_website_data_manager(data.get()));

  std::string scheme(bridge::kScheme);
  webkit_web_context_register_uri_scheme(web.get(), scheme.c_str(), answer_request,
                                         new Scheme{&ctx, &desktop},
                                         [](gpointer p) { delete static_cast<Scheme*>(p); });
  // Without this, recent WebKitGTK does not call the handler for top-level loads,
  // and the pages' fetches of their own documents would be refused. The scheme is
  // deliberately not marked secure: pages fetch the plain-http statistics server.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web.get());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  handle_downloads(web.get());
  return web;
}

}  // namespace orrim::shell
