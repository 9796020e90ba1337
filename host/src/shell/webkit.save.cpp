// What a page may hand to the desktop beyond its window: a file it made itself,
// saved where the user chooses (the Atlas's Export), and notifications (a respawn
// timer that ran out). Both are decided by the bridge's rules for the asking
// window's label and document; everything else WebKit asks for is refused.
#include <string>

#include "bridge/rules.hpp"
#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

constexpr const char* kLabelKey = "orrim-window-label";

const char* label_of(WebKitWebView* view) {
  return view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey)) : nullptr;
}

bool may_save(WebKitWebView* view, const char* download_uri) {
  const char* label = label_of(view);
  const char* document = view ? webkit_web_view_get_uri(view) : nullptr;
  return label && document && download_uri && bridge::may_save_download(label, document, download_uri);
}

std::string start_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

struct SaveJob {
  WebKitDownload* download;  // a reference of its own
  GtkFileChooserNative* chooser;
};

void on_save_response(GtkNativeDialog*, int response, gpointer data) {
  auto* job = static_cast<SaveJob*>(data);
  guarded("save a download", [&] {
    char* path = response == GTK_RESPONSE_ACCEPT
                     ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(job->chooser))
                     : nullptr;
    if (path) {
      // The chooser has asked before replacing a file.
      webkit_download_set_allow_overwrite(job->download, TRUE);
      webkit_download_set_destination(job->download, path);
      g_free(path);
    } else {
      webkit_download_cancel(job->download);
    }
  });
  g_object_unref(job->chooser);
  g_object_unref(job->download);
  delete job;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save file", top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start_folder().c_str());
  // The page names the file; only its last part is offered, never a folder of its choosing.
  char* name = g_path_get_basename(suggested && *suggested ? suggested : "download");
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
  g_free(name);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  auto* job = new SaveJob{WEBKIT_DOWNLOAD(g_object_ref(download)), chooser};
  g_signal_connect(chooser, "response", G_CALLBACK(on_save_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;  // the destination comes when the user has chosen
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  guarded("download", [&] {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!may_save(webkit_download_get_web_view(download), uri)) {
      webkit_download_cancel(download);
      return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  });
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  bool allow = false;
  guarded("permission request", [&] {
    const char* label = label_of(view);
    const char* document = webkit_web_view_get_uri(view);
    allow = WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && label && document &&
            bridge::may_notify(label, document);
  });
  if (allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void name_web_view(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(label.c_str()), g_free);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

bool may_save_as_download(WebKitWebView* view, const char* uri) { return may_save(view, uri); }

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace orrim::shell
