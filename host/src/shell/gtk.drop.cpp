// A chat log dropped on the main window from another program. WebKitGTK gives a
// page no files for such a drop, so the host takes drags of a file list from
// outside itself, chooses the file as log.choose would, and tells the page with
// the event "log://dropped". Drags that start in the page stay the page's.
#include <nlohmann/json.hpp>

#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

constexpr const char* kDroppedEvent = "log://dropped";
constexpr const char* kDropOne = "Drop one chat.log file.";

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag of files from another program: no source widget of ours, and a file list on offer.
bool is_outside_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  return false;
}

// What the drop holds, as the page's event payload.
json dropped(Desktop& desktop, GtkSelectionData* data) {
  gchar** uris = gtk_selection_data_get_uris(data);
  const guint count = uris ? g_strv_length(uris) : 0;
  json payload;
  if (count != 1) {
    payload = {{"error", count == 0 ? std::string(kDropOne) : "Drop one chat.log file, not several."}};
  } else {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uris[0], &host, nullptr);
    const bool local = path && (!host || g_ascii_strcasecmp(host, "localhost") == 0);
    if (!local) {
      payload = {{"error", std::string("Only a file on this computer can be read. ") + kDropOne}};
    } else {
      const app::FileCheck check = app::check_local_file(path);
      if (!check.ok) {
        payload = {{"error", check.error + " " + kDropOne}};
      } else {
        const app::ChosenFileEntry& entry = desktop.chosen_file().choose(path);
        payload = {{"token", entry.token}, {"name", entry.name}, {"size", check.size}};
      }
    }
    g_free(host);
    g_free(path);
  }
  g_strfreev(uris);
  return payload;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer p) {
  return guarded("drag motion", [&]() -> gboolean {
    auto* window = static_cast<AppWindow*>(p);
    if (!is_outside_file_drag(context) || !bridge::is_content_origin(window->document_uri())) return FALSE;
    const GdkDragAction offered = gdk_drag_context_get_actions(context);
    gdk_drag_status(
        context,
        (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context), time);
    g_signal_stop_emission_by_name(widget, "drag-motion");
    return TRUE;
  });
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  // The page never saw this drag arrive; it does not see it leave either.
  if (is_outside_file_drag(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer p) {
  return guarded("drop", [&]() -> gboolean {
    auto* window = static_cast<AppWindow*>(p);
    if (!is_outside_file_drag(context) || !bridge::is_content_origin(window->document_uri())) return FALSE;
    window->taking_drop = true;
    gtk_drag_get_data(widget, context, uri_list(), time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
  });
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
             guint time, gpointer p) {
  auto* window = static_cast<AppWindow*>(p);
  if (!window->taking_drop) return;
  window->taking_drop = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  bool ok = false;
  guarded("dropped file", [&] {
    const json payload = dropped(window->desktop(), data);
    ok = !payload.contains("error");
    window->emit(kDroppedEvent, payload);
  });
  gtk_drag_finish(context, ok, FALSE, time);
}

}  // namespace

void accept_file_drops(AppWindow& window) {
  GtkWidget* view = GTK_WIDGET(window.view());
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), &window);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), &window);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), &window);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), &window);
}

}  // namespace orrim::shell
