// log.choose: the host's own file chooser for the chat log. The page never names
// a path; it gets a token for the file the user picked.
#include <nlohmann/json.hpp>

#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

struct ChooserJob {
  Desktop* desktop;
  GtkFileChooserNative* chooser;
  GPtr<JSCContext> js;
  WebKitScriptMessageReply* reply;  // one reference, given back in finish()
};

void answer(ChooserJob& job, const json& value) {
  const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  JSCValue* v = jsc_value_new_from_json(job.js.get(), text.c_str());
  webkit_script_message_reply_return_value(job.reply, v);
  g_object_unref(v);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<ChooserJob*>(data);
  const bool answered = guarded("file chooser", [&] {
    if (response != GTK_RESPONSE_ACCEPT) {
      answer(*job, nullptr);  // cancelled
      return true;
    }
    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const std::string path = chosen ? chosen : "";
    g_free(chosen);
    const app::FileCheck check = path.empty() ? app::FileCheck{false, 0, "That file cannot be read here."}
                                              : app::check_local_file(path);
    if (!check.ok) {
      webkit_script_message_reply_return_error_message(job->reply, check.error.c_str());
      return true;
    }
    const app::ChosenFileEntry& entry = job->desktop->chosen_file().choose(path);
    answer(*job, json{{"token", entry.token}, {"name", entry.name}, {"size", check.size}});
    return true;
  });
  if (!answered) webkit_script_message_reply_return_error_message(job->reply, "internal error");
  job->desktop->chooser_closed();
  webkit_script_message_reply_unref(job->reply);
  g_object_unref(job->chooser);
  delete job;
}

}  // namespace

void Desktop::choose_log_file(AppWindow& window, JSCContext* js, WebKitScriptMessageReply* reply) {
  if (chooser_open_) {
    webkit_script_message_reply_return_error_message(reply, "log.choose: the file chooser is already open");
    return;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Open chat.log", window.window(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileFilter* logs = gtk_file_filter_new();
  gtk_file_filter_set_name(logs, "Chat logs (*.log, *.txt)");
  for (const char* pattern : {"*.log", "*.LOG", "*.txt", "*.TXT"}) gtk_file_filter_add_pattern(logs, pattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), logs);  // takes the filter
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

  auto* job = new ChooserJob{this, chooser, GPtr<JSCContext>(JSC_CONTEXT(g_object_ref(js))),
                             webkit_script_message_reply_ref(reply)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), job);
  chooser_open_ = true;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace orrim::shell
