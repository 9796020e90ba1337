#pragma once
// Internals of the GTK + WebKitGTK shell. Included only by the shell's own files.

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/chosen_file.hpp"
#include "app/context.hpp"
#include "app/file_follower.hpp"
#include "bridge/rules.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace orrim::shell {

class Desktop;
class TestControl;

// One native window with its web view.
class AppWindow {
 public:
  AppWindow(Desktop& desktop, const app::WindowDefinition& def);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  const std::string& label() const { return label_; }
  Desktop& desktop() const { return desktop_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  // Address of the document the web view shows now ("" before the first load).
  std::string document_uri() const;

  void show_and_focus();
  void minimize();
  // Overlay settings of a widget window: the window's opacity (0.3-1), and whether
  // the mouse goes through it to the window below. The page hears "window://overlay"
  // after each change.
  void set_opacity(double opacity);
  void set_click_through(bool on);
  bool click_through() const { return click_through_; }
  // Delivers a host event to the listeners of the page's own window handle. `done`,
  // when given, runs once the window's web process has run the delivery (or could
  // not: a window closing meanwhile).
  void emit(std::string_view event, const nlohmann::json& payload, std::function<void()> done = {});
  // Set while a drop of files from another program is being taken (gtk.drop.cpp).
  bool taking_drop = false;
  // The page hears the followed chat log's events (log.follow_listen); until it
  // loads another document.
  bool hears_log = false;
  // Starts a system move that follows the primary button held on this window.
  // False when no button is held.
  bool begin_drag();
  // Closes the window once the current callback has returned.
  void close_soon();
  unsigned long x_window_id() const;
  // True while the window shows the native notice of a page that keeps dying
  // instead of its web view.
  bool showing_notice() const { return notice_ != nullptr && gtk_widget_get_visible(notice_); }

 private:
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);

  // The page's web process has gone: load the page again the first time, show the
  // notice after that.
  void page_died(WebKitWebProcessTerminationReason reason);
  // An opaque window in place of a see-through one follows its page's height.
  void fit_to_content(const app::WindowDefinition& def);
  void fit_height(double content_height);
  void reload_page();
  void show_notice();

  Desktop& desktop_;
  std::string label_;
  std::string start_url_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  GtkStack* stack_ = nullptr;    // the web view, and the notice once needed
  WebKitWebView* view_ = nullptr;
  GtkWidget* notice_ = nullptr;
  int deaths_ = 0;
  int fit_min_height_ = 1, fit_max_height_ = 0;
  double opacity_ = 1.0;
  bool click_through_ = false;
  void overlay_changed();
  GPtr<WebKitUserContentManager> content_;

  // The last press of a mouse button on this window, for begin_drag.
  struct Press {
    guint button = 0;
    double x_root = 0, y_root = 0;
    guint32 time = 0;
    bool held = false;
  } press_;
};

// The chat log being followed, and the windows that hear its lines (gio.follow.cpp).
class LogFollow {
 public:
  explicit LogFollow(Desktop& desktop);
  ~LogFollow();
  LogFollow(const LogFollow&) = delete;
  LogFollow& operator=(const LogFollow&) = delete;

  // Starts a new session on `path` and remembers it; the session before ends.
  // Returns the file's name.
  std::string start(const std::string& path, bool whole);
  void stop();
  // The file followed last time, as remembered.
  std::optional<std::string> remembered() const;
  nlohmann::json state() const;
  nlohmann::json recent() const;

 private:
  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer);
  static gboolean on_poll(gpointer);
  static gboolean on_more(gpointer);
  void look();
  void end_session();
  void send_lines(app::FollowBatch& batch, bool paced);
  void send_status();
  // `paced`: a turn of a backlog, whose deliveries the next turn waits for.
  void emit(std::string_view event, const nlohmann::json& payload, bool paced = false);
  void next_turn();

  // A backlog goes out a turn at a time, the next once every window has taken the
  // last one's events: events sent faster than a page takes them pile up in its web
  // process and are handled in one go, holding the page. Callbacks of deliveries
  // still under way hold only a weak reference, so an ended session ignores them.
  struct Pacing {
    LogFollow* owner;
    std::size_t in_flight = 0;
    bool waiting = false;  // a turn is due once in_flight is back to 0
  };
  std::shared_ptr<Pacing> pacing_ = std::make_shared<Pacing>(Pacing{this});

  Desktop& desktop_;
  std::string state_file_;
  std::unique_ptr<app::FileFollower> follower_;
  GPtr<GFileMonitor> monitor_;
  guint poll_ = 0, more_ = 0;
  std::uint64_t session_ = 0, seq_ = 0, lines_ = 0, skipped_ = 0;
  app::RecentLines recent_{20000, 4u << 20};
};

class Desktop {
 public:
  Desktop(const app::Context& context, const Options& options);
  ~Desktop();

  const app::Context& context() const { return context_; }
  const Options& options() const { return options_; }
  WebKitWebContext* web_context() const { return web_context_.get(); }

  // Opens a window; an empty string on success, else why it failed.
  std::string open_window(const app::WindowDefinition& def);
  AppWindow* find(std::string_view label) const;
  AppWindow* find(WebKitWebView* view) const;
  std::vector<AppWindow*> windows() const;  // in the order they were opened

  // Called by a window whose native window has been destroyed.
  void forget(AppWindow* window);
  // Server time of the last user input on any window, for focus requests.
  void note_user_time(guint32 time) { last_user_time_ = time; }
  guint32 last_user_time() const { return last_user_time_; }
  // Start-up trace: the main page's DOMContentLoaded handlers have run
  // ("started"), or its load has finished ("loaded"). Each is reported once.
  void trace_main(std::string_view what);

  // Opens the desktop tests' control channel; an empty string, or why it cannot.
  std::string start_test_control(const std::string& socket_path);

  // A bridge call from `window`'s web view.
  void handle_bridge_call(AppWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

  // The chat log the user has handed the main window's page.
  app::ChosenFile& chosen_file() { return chosen_file_; }
  // log.choose: shows the file chooser over `window` and answers `reply` once the
  // user has chosen (gtk.chooser.cpp).
  void choose_log_file(AppWindow& window, JSCContext* js, WebKitScriptMessageReply* reply);
  // log.follow: follows the remembered file, or the one the user chooses.
  void follow_log(AppWindow& window, bool again, bool whole, JSCContext* js, WebKitScriptMessageReply* reply);
  LogFollow& log_follow() { return *log_follow_; }
  void chooser_closed() { chooser_open_ = false; }

 private:
  const app::Context& context_;
  Options options_;
  GPtr<WebKitWebContext> web_context_;
  std::vector<std::unique_ptr<AppWindow>> windows_;
  guint32 last_user_time_ = 0;
  std::vector<std::string> traced_;
  std::unique_ptr<TestControl> test_control_;
  app::ChosenFile chosen_file_;
  bool chooser_open_ = false;
  std::unique_ptr<LogFollow> log_follow_;
};

// webkit.context.cpp: the shared web context with the content scheme and the
// persistent data directories. `desktop` answers the host's own routes.
GPtr<WebKitWebContext> make_web_context(const app::Context& context, Desktop& desktop);

// webkit.log_file.cpp: answers GET /__host/log-file/<token> for the web view that
// asked, streaming the chosen file, or 404.
void answer_log_file(WebKitURISchemeRequest* request, Desktop& desktop, const std::string& token);

// gtk.drop.cpp: the main window takes a chat log dropped on it from another
// program (a file manager) and hands it to its page.
void accept_file_drops(AppWindow& window);

// webkit.save.cpp: names a web view after its window's label, which the rules
// below read, and answers its permission requests (notifications for the content
// origin's own windows, nothing else).
void name_web_view(WebKitWebView* view, const std::string& label);
// True when a navigation of `view` to `uri` is a file its page made that may be
// saved where the user chooses (a blob: address of the content origin).
bool may_save_as_download(WebKitWebView* view, const char* uri);
// Downloads of the shared context: only those that pass may_save_as_download, each
// saved where the user chooses in the host's own save dialog.
void handle_downloads(WebKitWebContext* context);

// webkit.navigation.cpp: keeps a web view on the content origin.
void guard_navigation(WebKitWebView* view);
// Called when the web view's main frame has committed a document that is not of the
// content origin (about:blank or about:srcdoc, which the guard lets frames load):
// goes back to the app's page, or loads `start_url` when there is none to go back to.
void leave_foreign_document(WebKitWebView* view, const std::string& start_url);

// test_control.cpp
class TestControl {
 public:
  TestControl(Desktop& desktop, const std::string& socket_path);
  ~TestControl();
  // Empty when listening; otherwise why not.
  const std::string& error() const { return error_; }

 private:
  static gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer);
  Desktop& desktop_;
  std::string path_;
  std::string error_;
  GSocketService* service_ = nullptr;
  // The socket this program made, so only that is removed at the end.
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace orrim::shell
