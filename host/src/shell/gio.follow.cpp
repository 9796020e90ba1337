// Following a chat log for the pages: the file follower (app/file_follower.hpp) told
// when to look by a GFileMonitor, or by a poll where the file system gives no events,
// and the lines it reads sent to every window that listens.
#include <sys/statfs.h>

#include <nlohmann/json.hpp>

#include "app/followed_file.hpp"
#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

// The longest time between two looks where the file system gives no events.
constexpr guint kPollMs = 250;
// Bytes read in one turn, and the pause between two turns while a backlog lasts: a
// burst of many megabytes goes to the pages a batch at a time. A web process handles
// the events that have piled up in one go, so events sent as fast as the host can
// read would hold a page for as long as they take. The next turn waits until every
// listening window has taken the last one's events, and then the pause; should a
// window not answer, it goes ahead after kTurnWaitMs.
constexpr std::size_t kTurnBytes = 96u << 10;
constexpr guint kTurnPauseMs = 1;
constexpr guint kTurnWaitMs = 1000;
// Lines and bytes per event: one event is one task in a window's page. An event's
// lines go as one text joined by line feeds (a line holds none): one string for the
// page to take, not a thousand.
constexpr std::size_t kBatchLines = 1000;
constexpr std::size_t kBatchBytes = 96 * 1024;

// File systems whose changes made elsewhere raise no inotify event here.
bool remote_file_system(const std::string& path) {
  std::string dir = path.substr(0, path.rfind('/'));
  if (dir.empty()) dir = "/";
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x5346414F:  // AFS
    case 0x00C36400:  // Ceph
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
      return true;
    default:
      return false;
  }
}

}  // namespace

LogFollow::LogFollow(Desktop& desktop) : desktop_(desktop), state_file_(app::followed_file_path()) {}

LogFollow::~LogFollow() { end_session(); }

void LogFollow::end_session() {
  if (poll_) g_source_remove(poll_);
  if (more_) g_source_remove(more_);
  poll_ = more_ = 0;
  // Deliveries of this session still under way no longer pace anything.
  pacing_ = std::make_shared<Pacing>(Pacing{this});
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_.get(), this);
    g_file_monitor_cancel(monitor_.get());
    monitor_.reset();
  }
}

std::optional<std::string> LogFollow::remembered() const { return app::load_followed(state_file_); }

std::string LogFollow::start(const std::string& path, bool whole) {
  end_session();
  follower_ = std::make_unique<app::FileFollower>(path, whole);
  session_++;
  seq_ = 0;
  lines_ = 0;
  recent_.clear();
  if (const std::string error = app::save_followed(state_file_, path); !error.empty())
    g_printerr("orrim-tools: cannot remember the followed file: %s\n", error.c_str());

  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error);
  g_object_unref(file);
  bool events = false;
  if (monitor) {
    monitor_ = GPtr<GFileMonitor>(monitor);
    // The default holds back changes for 800 ms; every change is worth a look here.
    g_file_monitor_set_rate_limit(monitor, 0);
    g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), this);
    events =
        std::string_view(G_OBJECT_TYPE_NAME(monitor)) == "GInotifyFileMonitor" && !remote_file_system(path);
  } else {
    g_clear_error(&error);
  }
  if (!events) poll_ = g_timeout_add(kPollMs, on_poll, this);
  look();
  return follower_->name();
}

void LogFollow::stop() {
  if (!follower_ || follower_->state() == app::FollowState::stopped) return;
  end_session();
  follower_->stop();
  send_status();
}

void LogFollow::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
  guarded("followed file change", [&] { static_cast<LogFollow*>(self)->look(); });
}

gboolean LogFollow::on_poll(gpointer self) {
  guarded("followed file poll", [&] { static_cast<LogFollow*>(self)->look(); });
  return G_SOURCE_CONTINUE;
}

gboolean LogFollow::on_more(gpointer p) {
  auto* self = static_cast<LogFollow*>(p);
  self->more_ = 0;
  self->pacing_->waiting = false;
  guarded("followed file read", [&] { self->look(); });
  return G_SOURCE_REMOVE;
}

void LogFollow::next_turn() {
  if (more_) g_source_remove(more_);
  more_ = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, kTurnPauseMs, on_more, this, nullptr);
}

void LogFollow::look() {
  // A read in progress goes on at its next turn.
  if (!follower_ || more_ || pacing_->waiting) return;
  std::vector<app::FollowBatch> batches;
  const bool more = follower_->look(kTurnBytes, batches);
  for (auto& batch : batches) send_lines(batch, more);
  if (follower_->take_status_change()) send_status();
  if (follower_->state() == app::FollowState::stopped) {
    end_session();
    return;
  }
  if (!more) {
    // The backlog is out: deliveries still under way pace nothing more.
    if (pacing_->in_flight) pacing_ = std::make_shared<Pacing>(Pacing{this});
    return;
  }
  if (pacing_->in_flight == 0) {
    next_turn();
  } else {
    pacing_->waiting = true;
    more_ = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, kTurnWaitMs, on_more, this, nullptr);
  }
}

void LogFollow::send_lines(app::FollowBatch& batch, bool paced) {
  // The batch's lines skipped for their length are counted with its first event.
  std::size_t skipped = batch.skipped;
  bool restart = batch.restart;
  std::size_t at = 0;
  do {
    std::string text;
    std::size_t count = 0;
    for (; at < batch.lines.size() && count < kBatchLines && text.size() < kBatchBytes; at++) {
      const std::string& line = batch.lines[at];
      recent_.add(line);
      if (count++) text += '\n';
      text += line;
    }
    lines_ += count;
    skipped_ += skipped;
    emit("log://lines",
         json{{"session", session_},
              {"seq", ++seq_},
              {"count", count},
              {"text", std::move(text)},
              {"skipped", std::exchange(skipped, 0)},
              {"restart", std::exchange(restart, false)}},
         paced);
  } while (at < batch.lines.size());
}

void LogFollow::send_status() {
  emit("log://follow", json{{"session", session_},
                            {"state", app::follow_state_name(follower_->state())},
                            {"name", follower_->name()},
                            {"message", follower_->message()}});
}

void LogFollow::emit(std::string_view event, const json& payload, bool paced) {
  for (AppWindow* w : desktop_.windows()) {
    if (!w->hears_log) continue;
    if (!paced) {
      w->emit(event, payload);
      continue;
    }
    pacing_->in_flight++;
    w->emit(event, payload, [pacing = std::weak_ptr<Pacing>(pacing_)] {
      const auto p = pacing.lock();
      if (!p || --p->in_flight > 0 || !p->waiting) return;
      p->waiting = false;
      p->owner->next_turn();
    });
  }
}

json LogFollow::state() const {
  const auto again = remembered();
  json out{{"following", follower_ && follower_->state() != app::FollowState::stopped},
           {"state", follower_ ? app::follow_state_name(follower_->state()) : "stopped"},
           {"name", follower_ ? json(follower_->name()) : json(nullptr)},
           {"message", follower_ ? follower_->message() : ""},
           {"lines", lines_},
           {"session", session_},
           {"seq", seq_},
           {"again", again ? json(app::file_name_of(*again)) : json(nullptr)}};
  return out;
}

json LogFollow::recent() const {
  json lines = json::array();
  for (const auto& line : recent_.lines()) lines.push_back(line);
  return json{{"session", session_},
              {"seq", seq_},
              {"lines", std::move(lines)},
              {"skipped", skipped_},
              {"dropped", recent_.dropped()}};
}

}  // namespace orrim::shell
