// The host's own file chooser for the chat log: log.choose (a file to read once) and
// log.follow (a file to follow). The page never names a path; it gets a token for
// the file the user picked, or the file's lines as the game writes them.
#include <nlohmann/json.hpp>

#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

// Lives from show_chooser, which allocates it and hands it to the "response" signal as user data,
// to the end of on_response, which deletes it. The bridge call that asked for the chooser has long
// returned by then, so the job holds its own references to the script context and the reply.
struct ChooserJob {
  Desktop* desktop;
  GtkFileChooserNative* chooser;
  GPtr<JSCContext> js;
  WebKitScriptMessageReply* reply;  // one reference, given back when the chooser closes
  // Answers the page for the chosen path (nullptr: cancelled).
  std::function<void(ChooserJob&, const std::string*)> chosen;
};

// A file name on Linux may hold bytes that are not UTF-8. The replace handler turns them into
// U+FFFD, where the default handler would throw and leave the page without this answer.
void answer(JSCContext* js, WebKitScriptMessageReply* reply, const json& value) {
  const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  JSCValue* v = jsc_value_new_from_json(js, text.c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
}

// Runs for a cancel as well as for a choice. Each outcome has to answer the page and then reach
// the clean-up at the end, or the desktop would go on refusing choosers as already open.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<ChooserJob*>(data);
  // Every path through the lambda returns true, so a false result means it did not run to its end,
  // and the page gets a general error instead.
  const bool answered = guarded("file chooser", [&] {
    if (response != GTK_RESPONSE_ACCEPT) {
      job->chosen(*job, nullptr);  // cancelled
      return true;
    }
    // GTK returns an allocated string, or null when the choice has no local path. Null becomes an
    // empty path, which is refused below without looking at the disk.
    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const std::string path = chosen ? chosen : "";
    g_free(chosen);
    const app::FileCheck check = path.empty() ? app::FileCheck{false, 0, "That file cannot be read here."}
                                              : app::check_local_file(path);
    if (!check.ok) {
      webkit_script_message_reply_return_error_message(job->reply, check.error.c_str());
      return true;
    }
    // `path` is a local string, so a handler that needs it after returning must copy it.
    job->chosen(*job, &path);
    return true;
  });
  if (!answered) webkit_script_message_reply_return_error_message(job->reply, "internal error");
  // Clears the flag that show_chooser set. This has to come before the delete, since `desktop` is
  // read from the job.
  job->desktop->chooser_closed();
  webkit_script_message_reply_unref(job->reply);
  // Drops the reference from gtk_file_chooser_native_new; GTK does not own a native chooser as it
  // owns its toplevel windows.
  g_object_unref(job->chooser);
  delete job;
}

// Shows the chooser over `window`; `chosen` answers the page once the user has chosen.
void show_chooser(Desktop& desktop, bool& open, AppWindow& window, const char* title, const char* accept,
                  JSCContext* js, WebKitScriptMessageReply* reply,
                  std::function<void(ChooserJob&, const std::string*)> chosen) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title, window.window(), GTK_FILE_CHOOSER_ACTION_OPEN, accept, "_Cancel");
  GtkFileFilter* logs = gtk_file_filter_new();
  gtk_file_filter_set_name(logs, "Chat logs (*.log, *.txt)");
  // The patterns match by case, hence both spellings: "chat.log" and "CHAT.LOG" are listed, while
  // "chat.Log" shows only under "All files".
  for (const char* pattern : {"*.log", "*.LOG", "*.txt", "*.TXT"}) gtk_file_filter_add_pattern(logs, pattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), logs);  // takes the filter
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

  // GPtr takes over a reference without adding one, so g_object_ref supplies the one it will
  // release.
  auto* job = new ChooserJob{&desktop, chooser, GPtr<JSCContext>(JSC_CONTEXT(g_object_ref(js))),
                             webkit_script_message_reply_ref(reply), std::move(chosen)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), job);
  open = true;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Starts following `path` and answers {name, size}, or the reason it cannot be read.
void start_following(Desktop& desktop, const std::string& path, bool whole, JSCContext* js,
                     WebKitScriptMessageReply* reply) {
  // start() makes its first look before it returns, so state() already tells whether the file
  // could be followed, and its message says why if not. Windows that listen may therefore be sent
  // the first lines before this answer goes out.
  LogFollow& follow = desktop.log_follow();
  const std::string name = follow.start(path, whole);
  const json state = follow.state();
  if (!state["following"].get<bool>()) {
    webkit_script_message_reply_return_error_message(reply, state["message"].get<std::string>().c_str());
    return;
  }
  const app::FileCheck check = app::check_local_file(path);
  answer(js, reply, json{{"name", name}, {"size", check.ok ? check.size : 0}});
}

}  // namespace

// The flag checked here is shared with follow_log, so only one chooser is open at a time,
// whichever command asked for it.
void Desktop::choose_log_file(AppWindow& window, JSCContext* js, WebKitScriptMessageReply* reply) {
  if (chooser_open_) {
    webkit_script_message_reply_return_error_message(reply, "log.choose: the file chooser is already open");
    return;
  }
  show_chooser(*this, chooser_open_, window, "Open chat.log", "_Open", js, reply,
               [](ChooserJob& job, const std::string* path) {
                 if (!path) return answer(job.js.get(), job.reply, nullptr);
                 // The size comes from a second check, because on_response does not pass on the
                 // result of its own.
                 const app::FileCheck check = app::check_local_file(*path);
                 const app::ChosenFileEntry& entry = job.desktop->chosen_file().choose(*path);
                 answer(job.js.get(), job.reply,
                        json{{"token", entry.token}, {"name", entry.name}, {"size", check.size}});
               });
}

void Desktop::follow_log(AppWindow& window, bool again, bool whole, JSCContext* js,
                         WebKitScriptMessageReply* reply) {
  if (again) {
    const auto path = log_follow_->remembered();
    if (!path) {
      webkit_script_message_reply_return_error_message(reply,
                                                       "log.follow: no chat.log has been followed yet");
      return;
    }
    return start_following(*this, *path, whole, js, reply);
  }
  if (chooser_open_) {
    webkit_script_message_reply_return_error_message(reply, "log.follow: the file chooser is already open");
    return;
  }
  // `whole` is captured by value: the lambda runs after follow_log has returned.
  show_chooser(*this, chooser_open_, window, "Follow chat.log", "_Follow", js, reply,
               [whole](ChooserJob& job, const std::string* path) {
                 if (!path) return answer(job.js.get(), job.reply, nullptr);
                 start_following(*job.desktop, *path, whole, job.js.get(), job.reply);
               });
}

}  // namespace orrim::shell
