// GET /__host/log-file/<token>: the chosen chat log, streamed from disk as it is
// now, to the main window's page only. A chat.log can be a gigabyte; the host
// never holds it in memory, and a reply stops at the size the file had when it
// began. WebKit does not hold back a custom scheme's stream while the page is
// slow to read it, so a whole gigabyte asked for at once piles up in the web
// process: one byte range per request ("Range: bytes=a-b", answered 206) keeps a
// page's memory to the slices it asks for.
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serve/http_rules.hpp"
#include "shell/gtk.desktop.hpp"

namespace orrim::shell {

namespace {

// A read-only stream over a file descriptor that ends after `remaining` bytes, or
// earlier where the file does. It is pollable and always readable, as a local
// file is: WebKit reads it 8 KB at a time, and each read is done at once on the
// main loop instead of a round trip through a worker thread.
struct BoundedFileStream {
  GInputStream parent;
  int fd;
  guint64 remaining;
};
struct BoundedFileStreamClass {
  GInputStreamClass parent_class;
};

GType bounded_file_stream_get_type();
void bounded_pollable_init(GPollableInputStreamInterface* iface);
G_DEFINE_TYPE_WITH_CODE(BoundedFileStream, bounded_file_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, bounded_pollable_init))

gssize bounded_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                    GError** error) {
  auto* self = reinterpret_cast<BoundedFileStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  if (self->remaining == 0 || self->fd < 0) return 0;
  const gsize want = static_cast<gsize>(MIN(static_cast<guint64>(count), self->remaining));
  for (;;) {
    const ssize_t n = ::read(self->fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      g_set_error(error, G_IO_ERROR, g_io_error_from_errno(e), "reading the chosen file: %s",
                  std::strerror(e));
      return -1;
    }
    // A file cut short ends the stream short; the page compares with Content-Length.
    self->remaining = n == 0 ? 0 : self->remaining - static_cast<guint64>(n);
    return n;
  }
}

gboolean bounded_is_readable(GPollableInputStream*) { return TRUE; }

GSource* bounded_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* ready = g_timeout_source_new(0);  // readable now
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize bounded_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
  return bounded_read(G_INPUT_STREAM(stream), buffer, count, nullptr, error);
}

void bounded_pollable_init(GPollableInputStreamInterface* iface) {
  iface->is_readable = bounded_is_readable;
  iface->create_source = bounded_create_source;
  iface->read_nonblocking = bounded_read_nonblocking;
}

gboolean bounded_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<BoundedFileStream*>(stream);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  return TRUE;
}

void bounded_finalize(GObject* object) {
  bounded_close(G_INPUT_STREAM(object), nullptr, nullptr);
  G_OBJECT_CLASS(bounded_file_stream_parent_class)->finalize(object);
}

void bounded_file_stream_class_init(BoundedFileStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = bounded_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = bounded_close;
  G_OBJECT_CLASS(klass)->finalize = bounded_finalize;
}

void bounded_file_stream_init(BoundedFileStream* self) {
  self->fd = -1;
  self->remaining = 0;
}

GInputStream* bounded_file_stream_new(int fd, guint64 length) {
  auto* self = static_cast<BoundedFileStream*>(g_object_new(bounded_file_stream_get_type(), nullptr));
  self->fd = fd;
  self->remaining = length;
  return G_INPUT_STREAM(self);
}

void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, guint status,
            const char* content_type, const std::string& content_length,
            const std::string& content_range = {}) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Content-Length", content_length.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  if (!content_range.empty()) soup_message_headers_append(headers, "Content-Range", content_range.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void not_found(WebKitURISchemeRequest* request, const char* why) {
  const gsize n = std::strlen(why);
  GInputStream* body = g_memory_input_stream_new_from_data(g_strdup(why), static_cast<gssize>(n), g_free);
  finish(request, body, static_cast<gint64>(n), 404, "text/plain; charset=utf-8", std::to_string(n));
  g_object_unref(body);
}

}  // namespace

void answer_log_file(WebKitURISchemeRequest* request, Desktop& desktop, const std::string& token) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  AppWindow* window = view ? desktop.find(view) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const app::ChosenFileEntry* entry = desktop.chosen_file().find(token);
  if (!window || window->label() != "main" || !bridge::is_content_origin(window->document_uri()) || !entry ||
      (method && std::strcmp(method, "GET") != 0))
    return not_found(request, "not found");
  const app::OpenedFile file = app::open_regular_file(entry->path);
  if (file.fd < 0) {
    const std::string why = "the chosen file cannot be read: " + std::string(std::strerror(errno));
    return not_found(request, why.c_str());
  }
  serve::RangeReply range;
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  if (const char* value = asked ? soup_message_headers_get_one(asked, "Range") : nullptr)
    range = serve::parse_range(value, file.size);
  const std::string total = std::to_string(file.size);
  if (range.kind == serve::RangeReply::Kind::unsatisfiable) {
    ::close(file.fd);
    GInputStream* empty = g_memory_input_stream_new();
    finish(request, empty, 0, 416, "text/plain; charset=utf-8", "0", "bytes */" + total);
    g_object_unref(empty);
    return;
  }
  guint64 first = 0, span = file.size;
  std::string content_range;
  if (range.kind == serve::RangeReply::Kind::partial) {
    first = range.first;
    span = range.last - range.first + 1;
    content_range = "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + total;
  }
  if (first > 0 && ::lseek(file.fd, static_cast<off_t>(first), SEEK_SET) < 0) {
    const std::string why = "the chosen file cannot be read: " + std::string(std::strerror(errno));
    ::close(file.fd);
    return not_found(request, why.c_str());
  }
  GInputStream* stream = bounded_file_stream_new(file.fd, span);
  finish(request, stream, static_cast<gint64>(span), content_range.empty() ? 200 : 206,
         "application/octet-stream", std::to_string(span), content_range);
  g_object_unref(stream);
}

}  // namespace orrim::shell
