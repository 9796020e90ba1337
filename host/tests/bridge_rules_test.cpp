/*
 * Checks the bridge's rules as plain functions, without a window or a web view. Most tests hand
 * check_call a caller, made of a window label and the document it shows, together with a JSON
 * message, and then look either at the accepted call or at the error text. The rest cover the
 * label, origin, download and URL rules on their own and the script text built for pages. Many are
 * tables with one row per case, so a new rule usually means a new row. The error wording is
 * compared too, in full or in part, so changing a message can fail a test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bridge/rules.hpp"
#include "bridge/script.hpp"

namespace orrim::bridge {
namespace {

using nlohmann::json;

// The ordinary accepted caller. Tests that use it are about the message, since label and document
// both pass; tests about permission build their own caller.
const Caller kMain{"main", "orrim://app/index.html"};

// Labels are compared with case and from the first character: "Main" and "xwidget-a" fail.
// "widget-" passes with nothing after the dash, while a blank behind it is refused.
TEST(BridgeLabels, OnlyMainAtlasAndWidgetsCarryPermissions) {
  struct Case {
    const char* label;
    bool granted;
  } cases[] = {
      {"main", true},           {"atlas", true},   {"widget-evade-chance", true},
      {"widget-offhand", true}, {"widget-", true}, {"Main", false},
      {"mainx", false},         {"atlas2", false}, {"widgetoffhand", false},
      {"widget_x", false},      {"", false},       {"widget-a b", false},
      {"xwidget-a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(label_has_permissions(c.label), c.granted) << c.label;
  // These 207 characters are all permitted ones, so only the length can be the reason for the
  // refusal.
  EXPECT_FALSE(label_has_permissions("widget-" + std::string(200, 'a')));
}

TEST(BridgeOrigin, ContentOriginIsMatchedExactly) {
  EXPECT_TRUE(is_content_origin("orrim://app/index.html"));
  EXPECT_TRUE(is_content_origin("orrim://app/atlas/index.html?vemmo=1"));
  EXPECT_TRUE(is_content_origin("orrim://app"));
  EXPECT_FALSE(is_content_origin("orrim://app.evil.com/index.html"));
  EXPECT_FALSE(is_content_origin("orrim://app:8080/"));
  EXPECT_FALSE(is_content_origin("orrim://app@evil/"));
  EXPECT_FALSE(is_content_origin("https://app/index.html"));
  EXPECT_FALSE(is_content_origin("about:blank"));
  EXPECT_FALSE(is_content_origin(""));
}

// Saving depends on the label, the document and the download's address, notifying only on the
// first two. That is why rows with a refused download still expect notify to be true, and both
// turn false once the window or its document is wrong.
TEST(BridgeOrigin, DownloadsAndNotificationsOnlyForTheContentOriginsOwnWindows) {
  struct Case {
    const char *label, *document, *download;
    bool save, notify;
  } cases[] = {
      {"atlas", "orrim://app/atlas/index.html?vemmo=1", "blob:orrim://app/0b6e-41", true, true},
      {"main", "orrim://app/index.html", "blob:orrim://app/0b6e-41", true, true},
      {"widget-evade", "orrim://app/index.html?widget=evade", "blob:orrim://app/0b6e-41", true, true},
      // another origin's blob, or one that only starts like ours
      {"atlas", "orrim://app/atlas/index.html", "blob:orrim://app.evil/0b6e", false, true},
      {"atlas", "orrim://app/atlas/index.html", "blob:https://evil.example/0b6e", false, true},
      {"atlas", "orrim://app/atlas/index.html", "blob:orrim://app", false, true},
      // not a blob: a document of the origin, a file, the web
      {"atlas", "orrim://app/atlas/index.html", "orrim://app/atlas/index.html", false, true},
      {"atlas", "orrim://app/atlas/index.html", "file:///etc/passwd", false, true},
      {"atlas", "orrim://app/atlas/index.html", "https://evil.example/x.json", false, true},
      {"atlas", "orrim://app/atlas/index.html", "blob:orrim://app/0b6e\n41", false, true},
      {"atlas", "orrim://app/atlas/index.html", "blob:orrim://app/0b6e 41", false, true},
      // a window showing another document, or a window without permissions
      {"atlas", "https://evil.example/", "blob:orrim://app/0b6e-41", false, false},
      {"atlas", "about:blank", "blob:orrim://app/0b6e-41", false, false},
      {"other", "orrim://app/index.html", "blob:orrim://app/0b6e-41", false, false},
      {"", "orrim://app/index.html", "blob:orrim://app/0b6e-41", false, false},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, since both expectations share one line for the whole
    // table.
    SCOPED_TRACE(std::string(c.label) + " " + c.document + " " + c.download);
    EXPECT_EQ(may_save_download(c.label, c.document, c.download), c.save);
    EXPECT_EQ(may_notify(c.label, c.document), c.notify);
  }
}

// Relative paths, rooted paths and full addresses of the origin all come back absolute. "://"
// inside a query is not taken for a scheme, but "//host" and its backslash form are refused
// because they would switch the host. Blanks and line breaks are refused, not trimmed.
TEST(BridgeOrigin, WindowUrlsResolveAgainstTheContentOriginOnly) {
  struct Case {
    const char* url;
    const char* resolved;  // nullptr: refused
  } cases[] = {
      {"index.html?widget=evade&vemmoWidget=1#evade",
       "orrim://app/index.html?widget=evade&vemmoWidget=1#evade"},
      {"atlas/index.html?vemmo=1", "orrim://app/atlas/index.html?vemmo=1"},
      {"/atlas/index.html", "orrim://app/atlas/index.html"},
      {"orrim://app/index.html", "orrim://app/index.html"},
      {"orrim://app", "orrim://app/"},
      {"", "orrim://app/"},
      {"index.html?next=http://x", "orrim://app/index.html?next=http://x"},
      {"https://evil.example/", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,hi", nullptr},
      {"//evil.example/x", nullptr},
      {"\\\\evil.example\\x", nullptr},
      {"orrim://app.evil/x", nullptr},
      {"index .html", nullptr},
      {"index.html\n", nullptr},
  };
  for (const auto& c : cases) {
    auto r = resolve_content_url(c.url);
    if (c.resolved) {
      // ASSERT leaves the test here, so an empty result is never dereferenced on the next line.
      ASSERT_TRUE(r) << c.url;
      EXPECT_EQ(*r, c.resolved);
    } else {
      EXPECT_FALSE(r) << c.url << " → " << r.value_or("");
    }
  }
  // A run of 5000 letters would otherwise be a valid relative path, so this pins the length limit
  // alone.
  EXPECT_FALSE(resolve_content_url(std::string(5000, 'a')));
}

// Caller and target are separate: the atlas and a widget may operate on "main" too. The fragment
// in the document's address must not disturb the origin check.
TEST(BridgeCall, PermittedWindowOperationsPass) {
  for (const char* label : {"main", "atlas", "widget-evade-chance"}) {
    for (const char* cmd : {"window.close", "window.minimize", "window.show", "window.set_focus",
                            "window.start_dragging", "window.toggle_maximize", "window.is_visible"}) {
      Checked r = check_call({label, "orrim://app/index.html#home"}, json{{"cmd", cmd}, {"label", "main"}});
      ASSERT_TRUE(r.call) << label << " " << cmd << ": " << r.error;
      EXPECT_EQ(r.call->name, cmd);
      EXPECT_EQ(r.call->target, "main");
    }
  }
  // Listing concerns no single window, so the call passes without a "label".
  Checked list = check_call(kMain, json{{"cmd", "window.list"}});
  ASSERT_TRUE(list.call) << list.error;
  EXPECT_EQ(list.call->command, Command::list_windows);
}

// Two refusals are kept apart: a known command that isn't permitted says "not allowed", an unknown
// one ends in "not found".
TEST(BridgeCall, RejectionTextsNameTheOperation) {
  // Outside the allowed table.
  EXPECT_EQ(check_call(kMain, json{{"cmd", "window.set_title"}, {"label", "main"}}).error,
            "window.set_title not allowed");
  // Unknown command.
  Checked unknown = check_call(kMain, json{{"cmd", "window.explode"}, {"label", "main"}});
  EXPECT_FALSE(unknown.call);
  // Only the ending and the command's name are fixed; the words between them may change without
  // failing the test.
  EXPECT_TRUE(unknown.error.ends_with("not found")) << unknown.error;
  EXPECT_NE(unknown.error.find("window.explode"), std::string::npos);
  // A window outside the permission set gets nothing, not even queries.
  for (const char* cmd : {"window.minimize", "window.list", "webview.create_window", "app.version"}) {
    // The window addresses itself here and is still refused, so the caller's own label decides and
    // not the target's.
    Checked r = check_call({"other", "orrim://app/index.html"}, json{{"cmd", cmd}, {"label", "other"}});
    EXPECT_FALSE(r.call) << cmd;
    // Compares only the beginning, which leaves room for a reason after "not allowed".
    EXPECT_TRUE(r.error.starts_with(std::string(cmd) + " not allowed")) << r.error;
  }
  // A permitted label showing a document of another origin gets nothing either.
  for (const char* uri : {"https://evil.example/", "about:blank", "orrim://app.evil/index.html", ""}) {
    // The label alone is not enough: "main" loses its rights as soon as its document is foreign,
    // blank or has no address at all.
    Checked r = check_call({"main", uri}, json{{"cmd", "window.close"}, {"label", "main"}});
    EXPECT_FALSE(r.call) << uri;
    EXPECT_TRUE(r.error.starts_with("window.close not allowed")) << r.error;
  }
}

// Narrower than the general permission set: the atlas and widgets may use window commands, yet are
// refused here just like an unknown label.
TEST(BridgeCall, OnlyTheMainWindowChoosesALogFile) {
  Checked main = check_call(kMain, json{{"cmd", "log.choose"}});
  ASSERT_TRUE(main.call) << main.error;
  EXPECT_EQ(main.call->command, Command::choose_log_file);
  for (const char* label : {"atlas", "widget-castspeed", "other"}) {
    Checked r = check_call({label, "orrim://app/index.html"}, json{{"cmd", "log.choose"}});
    EXPECT_FALSE(r.call) << label;
    EXPECT_TRUE(r.error.starts_with("log.choose not allowed")) << r.error;
  }
  // The right label with a srcdoc document fails too, so both halves of the caller are checked for
  // this command.
  EXPECT_FALSE(check_call({"main", "about:srcdoc"}, json{{"cmd", "log.choose"}}).call);
}

// Splits the log commands in two. Starting and stopping belong to the main window, while asking
// for the state or the recent lines is open to any permitted window that shows the app's own
// document.
TEST(BridgeCall, OnlyTheAppsMainWindowStartsOrStopsFollowingAnyAppWindowListens) {
  struct Case {
    const char* label;
    const char* uri;
    const char* cmd;
    bool allowed;
  } cases[] = {
      {"main", "orrim://app/index.html", "log.follow", true},
      {"main", "orrim://app/index.html#logreader", "log.unfollow", true},
      {"widget-logmeter", "orrim://app/index.html?widget=logmeter", "log.follow", false},
      {"atlas", "orrim://app/atlas/index.html", "log.unfollow", false},
      // another origin in the main window, or a window without the permission set
      {"main", "https://evil.example/", "log.follow", false},
      {"main", "orrim://app.evil/index.html", "log.follow", false},
      {"main", "about:srcdoc", "log.follow_state", false},
      {"other", "orrim://app/index.html", "log.follow_recent", false},
      {"widget-logmeter", "orrim://app/index.html", "log.follow_state", true},
      {"widget-logmeter", "orrim://app/index.html", "log.follow_recent", true},
      {"atlas", "orrim://app/atlas/index.html", "log.follow_state", true},
  };
  for (const auto& c : cases) {
    json message{{"cmd", c.cmd}};
    Checked r = check_call({c.label, c.uri}, message);
    // The error is printed with the row, so an unexpected refusal shows its reason at once.
    EXPECT_EQ(r.call.has_value(), c.allowed) << c.label << " " << c.uri << " " << c.cmd << ": " << r.error;
    if (!c.allowed) {
      EXPECT_TRUE(r.error.starts_with(std::string(c.cmd) + " not allowed")) << r.error;
    }
  }

  Checked plain = check_call(kMain, json{{"cmd", "log.follow"}});
  ASSERT_TRUE(plain.call);
  // Both options may be left out and then count as false; the "or" makes the check fail if either
  // one is set.
  EXPECT_FALSE(plain.call->again || plain.call->whole);
  Checked both = check_call(kMain, json{{"cmd", "log.follow"}, {"args", {{"again", true}, {"whole", true}}}});
  ASSERT_TRUE(both.call);
  EXPECT_TRUE(both.call->again && both.call->whole);
  // A wrong type is an error and not a default: the text "yes" is not read as true.
  EXPECT_EQ(check_call(kMain, json{{"cmd", "log.follow"}, {"args", {{"whole", "yes"}}}}).error,
            "log.follow: \"whole\" must be true or false");
  // The page never names a file: a path is no argument of the command.
  Checked path = check_call(kMain, json{{"cmd", "log.follow"}, {"args", {{"path", "/etc/shadow"}}}});
  // The unknown argument neither fails the call nor changes it; it is ignored.
  ASSERT_TRUE(path.call);
  EXPECT_FALSE(path.call->again);

  Checked on = check_call({"widget-logmeter", "orrim://app/index.html"},
                          json{{"cmd", "log.follow_listen"}, {"args", {{"on", true}}}});
  ASSERT_TRUE(on.call) << on.error;
  EXPECT_TRUE(on.call->flag);
  // Unlike "again" and "whole", "on" has no default, so leaving it out is refused.
  EXPECT_EQ(check_call(kMain, json{{"cmd", "log.follow_listen"}}).error, "log.follow_listen: missing \"on\"");
}

// The main window may set any of these widgets and a widget may set itself. Neither main nor the
// atlas is a valid target, not even for itself, so a caller that may use other window commands can
// still be refused here.
TEST(BridgeCall, OverlaySettingsReachWidgetsFromTheMainWindowOrThemselvesOnly) {
  struct Case {
    const char* caller;
    const char* target;
    bool allowed;
  } cases[] = {
      {"main", "widget-logmeter", true},
      {"main", "widget-evade-chance", true},
      {"widget-logmeter", "widget-logmeter", true},
      {"widget-castspeed", "widget-logmeter", false},  // another widget
      {"main", "main", false},
      {"main", "atlas", false},
      {"atlas", "atlas", false},
      {"atlas", "widget-logmeter", false},
      {"other", "other", false},
  };
  for (const auto& c : cases) {
    // Both commands run for each caller and target pair, which makes 18 checks from nine rows.
    // `message` is a copy, so adding the target's label doesn't carry over to the next pair.
    for (json message : {json{{"cmd", "window.set_opacity"}, {"args", {{"opacity", 0.5}}}},
                         json{{"cmd", "window.set_click_through"}, {"args", {{"clickThrough", true}}}}}) {
      message["label"] = c.target;
      const std::string cmd = message["cmd"];
      Checked r = check_call({c.caller, "orrim://app/index.html"}, message);
      EXPECT_EQ(r.call.has_value(), c.allowed)
          << c.caller << " → " << c.target << " " << cmd << ": " << r.error;
      if (!c.allowed) {
        EXPECT_TRUE(r.error.starts_with(cmd + " not allowed")) << r.error;
      }
    }
  }
  // A page of another origin in a widget window changes nothing.
  EXPECT_FALSE(
      check_call({"widget-logmeter", "https://evil.example/"}, json{{"cmd", "window.set_click_through"},
                                                                    {"label", "widget-logmeter"},
                                                                    {"args", {{"clickThrough", true}}}})
          .call);

  // Opacity from 0.3 to 1 as given; anything else is refused, never pulled into range.
  struct Value {
    // A json value and not a double, so that text, a boolean and a missing argument fit in the
    // same table as numbers.
    json opacity;
    bool allowed;
  } values[] = {{0.3, true}, {1, true},      {0.75, true},           {0.29, false}, {1.01, false}, {0, false},
                {-1, false}, {"0.5", false}, {json(nullptr), false}, {true, false}, {1e300, false}};
  for (const auto& v : values) {
    json args = json::object();
    // A null row stands for an argument left out: the key is never added, and the expected text is
    // then "missing" and not the one about the range.
    if (!v.opacity.is_null()) args["opacity"] = v.opacity;
    Checked r =
        check_call(kMain, json{{"cmd", "window.set_opacity"}, {"label", "widget-logmeter"}, {"args", args}});
    EXPECT_EQ(r.call.has_value(), v.allowed) << v.opacity.dump() << ": " << r.error;
    // An accepted value must arrive unchanged. For the others the two error texts are told apart,
    // and a value of the wrong type gets the same text as one out of range.
    if (r.call)
      EXPECT_DOUBLE_EQ(r.call->opacity, v.opacity.get<double>());
    else if (v.opacity.is_null())
      EXPECT_EQ(r.error, "window.set_opacity: missing \"opacity\"");
    else
      EXPECT_EQ(r.error, "window.set_opacity: \"opacity\" must be a number from 0.3 to 1");
  }
  Checked off = check_call({"widget-offhand", "orrim://app/index.html?widget=offhand"},
                           json{{"cmd", "window.set_click_through"},
                                {"label", "widget-offhand"},
                                {"args", {{"clickThrough", false}}}});
  ASSERT_TRUE(off.call) << off.error;
  // False is a real value and must come through as such; it is not the same as leaving the
  // argument out, which the next check refuses.
  EXPECT_FALSE(off.call->flag);
  EXPECT_EQ(check_call(kMain, json{{"cmd", "window.set_click_through"}, {"label", "widget-offhand"}}).error,
            "window.set_click_through: missing \"clickThrough\"");
  EXPECT_EQ(check_call(kMain, json{{"cmd", "window.set_click_through"},
                                   {"label", "widget-offhand"},
                                   {"args", {{"clickThrough", "on"}}}})
                .error,
            "window.set_click_through: \"clickThrough\" must be true or false");
  // The command names no target window, so the three kinds of permitted window may all ask.
  for (const char* label : {"main", "atlas", "widget-logmeter"})
    EXPECT_TRUE(check_call({label, "orrim://app/index.html"}, json{{"cmd", "app.is_composited"}}).call)
        << label;
}

// Each row breaks one thing and gives the part of the message that must name it, from the outer
// shape of the call down to single window options. Limits are tried just past the edge, such as
// 16385 where 16384 is the largest size. Sizes start at 1, minimum sizes at 0.
TEST(BridgeCall, MalformedCallsAreRejectedWithAReason) {
  struct Case {
    json message;
    const char* error_part;
  } cases[] = {
      {json::array({"window.close"}), "must be an object"},
      {json("window.close"), "must be an object"},
      {json(nullptr), "must be an object"},
      {json::object(), "no \"cmd\""},
      {json{{"cmd", 5}}, "\"cmd\" must be a string"},
      {json{{"cmd", std::string(100000, 'x')}}, "not a command name"},
      {json{{"cmd", "window.close"}}, "missing \"label\""},
      {json{{"cmd", "window.close"}, {"label", 7}}, "\"label\" must be a string"},
      {json{{"cmd", "window.close"}, {"label", std::string(5000, 'm')}}, "too long"},
      {json{{"cmd", "window.close"}, {"label", "ma in"}}, "not a window label"},
      {json{{"cmd", "window.set_size"}, {"label", "main"}, {"args", {{"width", 800}}}}, "missing \"height\""},
      {json{{"cmd", "window.set_size"}, {"label", "main"}, {"args", {{"width", "800"}, {"height", 600}}}},
       "\"width\" must be a number"},
      {json{{"cmd", "window.set_size"}, {"label", "main"}, {"args", {{"width", 1e300}, {"height", 600}}}},
       "\"width\" must be between"},
      {json{{"cmd", "window.set_size"}, {"label", "main"}, {"args", {{"width", 16385}, {"height", 600}}}},
       "\"width\" must be between 1 and 16384"},
      {json{{"cmd", "window.set_size"}, {"label", "main"}, {"args", {{"width", 800}, {"height", 32768}}}},
       "\"height\" must be between 1 and 16384"},
      {json{{"cmd", "window.set_position"}, {"label", "main"}, {"args", {{"x", 32768}, {"y", 0}}}},
       "\"x\" must be between"},
      {json{{"cmd", "window.set_position"}, {"label", "main"}, {"args", json::array()}},
       "\"args\" must be an object"},
      {json{{"cmd", "window.set_always_on_top"}, {"label", "main"}, {"args", {{"alwaysOnTop", 1}}}},
       "must be true or false"},
      {json{{"cmd", "webview.create_window"}, {"args", {{"options", {{"url", "a.html"}}}}}},
       "missing \"label\""},
      {json{{"cmd", "webview.create_window"}, {"args", {{"label", "x y"}}}}, "window labels may only hold"},
      {json{{"cmd", "webview.create_window"}, {"args", {{"label", "atlas"}, {"options", "big"}}}},
       "\"options\" must be an object"},
      {json{{"cmd", "webview.create_window"},
            {"args", {{"label", "atlas"}, {"options", {{"url", "https://x.y/"}}}}}},
       "\"url\" must be a document of the app"},
      {json{{"cmd", "webview.create_window"}, {"args", {{"label", "atlas"}, {"options", {{"width", -5}}}}}},
       "\"width\" must be between"},
      {json{{"cmd", "webview.create_window"},
            {"args", {{"label", "atlas"}, {"options", {{"minWidth", 32768}}}}}},
       "\"minWidth\" must be between 0 and 16384"},
      {json{{"cmd", "webview.create_window"},
            {"args", {{"label", "atlas"}, {"options", {{"minHeight", 16385}}}}}},
       "\"minHeight\" must be between 0 and 16384"},
      {json{{"cmd", "webview.create_window"},
            {"args", {{"label", "atlas"}, {"options", {{"resizable", "yes"}}}}}},
       "\"resizable\" must be true or false"},
      {json{{"cmd", "webview.create_window"},
            {"args", {{"label", "atlas"}, {"options", {{"title", std::string(10000, 't')}}}}}},
       "\"title\" is too long"},
  };
  for (const auto& c : cases) {
    // The caller is always the permitted main window, so a refusal can only come from the message
    // itself.
    Checked r = check_call(kMain, c.message);
    // The printed message is cut to 200 characters because some rows hold thousands.
    EXPECT_FALSE(r.call) << c.message.dump().substr(0, 200);
    EXPECT_NE(r.error.find(c.error_part), std::string::npos)
        << c.message.dump().substr(0, 200) << " gave: " << r.error.substr(0, 200);
    // This bites for the rows with oversized names, labels and titles: the 100000-letter command
    // would break the limit if it were quoted back.
    EXPECT_LT(r.error.size(), 400u) << "a rejection must not echo huge input";
  }
}

// Covers the step before check_call, where the text still has to be parsed. The inputs are empty,
// cut off, hold a lone surrogate, or carry extra text after a complete object; each must end in an
// error text and not in an exception.
TEST(BridgeCall, MalformedTextNeverThrows) {
  for (const char* text :
       {"", "{", "nul", "{\"cmd\":", "[1,2", "\"\\ud800\"", "{\"cmd\":\"window.list\"} x"}) {
    Checked r;
    ASSERT_NO_THROW(r = check_call_text(kMain, text)) << text;
    EXPECT_FALSE(r.call) << text;
    EXPECT_FALSE(r.error.empty());
  }
  // A megabyte of blanks holds no JSON value at all, so it is refused like the empty text.
  EXPECT_FALSE(check_call_text(kMain, std::string(1 << 20, ' ')).call);
  // The same object as in the last entry of the list, without the trailing "x", is accepted; the
  // extra text was the reason for that refusal.
  EXPECT_TRUE(check_call_text(kMain, R"({"cmd":"window.list"})").call);
}

// Sends every known option once and reads it back, so an option that is dropped or stored in the
// wrong field shows up. The numbers differ from one another for the same reason. The unknown
// "someFutureOption" must not make the call fail.
TEST(BridgeCall, CreateWindowCarriesEveryOption) {
  json msg = {{"cmd", "webview.create_window"},
              {"args",
               {{"label", "widget-evade-chance"},
                {"options",
                 {{"url", "index.html?widget=evade&vemmoWidget=1#evade"},
                  {"title", "Evade Chance Widget"},
                  {"width", 500},
                  {"height", 720},
                  {"minWidth", 360},
                  {"minHeight", 260},
                  {"resizable", true},
                  {"decorations", false},
                  {"shadow", false},
                  {"transparent", true},
                  {"center", true},
                  {"focus", true},
                  {"alwaysOnTop", true},
                  {"someFutureOption", 1}}}}}};
  // The caller is itself a widget, so opening windows isn't reserved for the main window.
  Checked r = check_call({"widget-offhand", "orrim://app/index.html?widget=offhand"}, msg);
  ASSERT_TRUE(r.call) << r.error;
  // A reference into `r`, which therefore has to stay alive and unchanged for the checks below.
  const Call& c = *r.call;
  EXPECT_EQ(c.command, Command::create_window);
  EXPECT_EQ(c.new_label, "widget-evade-chance");
  const WindowOptions& o = c.options;
  // The page gave a relative address; the call carries the resolved one, with query and fragment
  // kept.
  EXPECT_EQ(o.url, "orrim://app/index.html?widget=evade&vemmoWidget=1#evade");
  EXPECT_EQ(o.title, "Evade Chance Widget");
  EXPECT_EQ(o.width, 500);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.min_width, 360);
  EXPECT_EQ(o.min_height, 260);
  EXPECT_EQ(o.resizable, true);
  EXPECT_EQ(o.decorations, false);
  EXPECT_EQ(o.shadow, false);
  EXPECT_EQ(o.transparent, true);
  EXPECT_EQ(o.center, true);
  EXPECT_EQ(o.focus, true);
  EXPECT_EQ(o.always_on_top, true);

  // Options left out stay unset so the shell's defaults apply.
  Checked bare = check_call(kMain, json{{"cmd", "webview.create_window"}, {"args", {{"label", "atlas"}}}});
  ASSERT_TRUE(bare.call) << bare.error;
  // The address is the exception: without a "url" it is filled in with the start page.
  EXPECT_EQ(bare.call->options.url, "orrim://app/index.html");
  EXPECT_FALSE(bare.call->options.title);
  // This asks whether the option was given at all. Above, the same option was given as false, and
  // the two cases must stay distinguishable.
  EXPECT_FALSE(bare.call->options.decorations);
  EXPECT_FALSE(bare.call->options.width);
  EXPECT_FALSE(bare.call->options.always_on_top);

  // The largest size is still a size.
  Checked largest =
      check_call(kMain, json{{"cmd", "window.set_size"},
                             {"label", "main"},
                             {"args", {{"width", kMaxWindowSize}, {"height", kMaxWindowSize}}}});
  ASSERT_TRUE(largest.call) << largest.error;
  // For a resize the width travels in `x`. Writing 16384 out also pins the value of
  // kMaxWindowSize, which the message above used by name.
  EXPECT_EQ(largest.call->x, 16384);
}

// The label ends up inside script source, so the test looks for the finished declaration and makes
// sure that no placeholder is left over.
TEST(BridgeScript, BakesInTheLabelAsAStringLiteral) {
  std::string s = bridge_script("widget-evade-chance");
  EXPECT_NE(s.find("var SELF = \"widget-evade-chance\";"), std::string::npos);
  EXPECT_EQ(s.find("__LABEL__"), std::string::npos);
  // Whatever the label, it cannot end the string literal.
  std::string odd = bridge_script("a\"; alert(1); \"");
  // Each quote in the label must come out with a backslash, so the script sees one string and the
  // alert stays text inside it.
  EXPECT_NE(odd.find(R"(var SELF = "a\"; alert(1); \"";)"), std::string::npos);
}

// The whole script is compared, so any change to its form fails here. The leading test of
// window.__orrimEmit makes it do nothing in a page that lacks the function, and the quote in the
// payload is escaped so the object literal stays whole.
TEST(BridgeScript, HostEventsAreDeliveredAsLiterals) {
  EXPECT_EQ(emit_script("log://dropped", json{{"error", "x\"); alert(1); (\""}}),
            R"(window.__orrimEmit && window.__orrimEmit("log://dropped", {"error":"x\"); alert(1); (\""});)");
}

}  // namespace
}  // namespace orrim::bridge
