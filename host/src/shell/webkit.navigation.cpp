// Keeps every app window on the content origin. Links and navigations to any
// other place never load inside the app; web addresses go to the system browser.
#include <string>

#include "app/rasterizer.hpp"
#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

bool is_web_address(std::string_view uri) {
  auto starts = [&](std::string_view p) { return g_ascii_strncasecmp(uri.data(), p.data(), p.size()) == 0; };
  return uri.size() > 8 && (starts("http://") || starts("https://"));
}

bool stays_inside(std::string_view uri) {
  // about:blank and about:srcdoc frames take the origin of the page that made them.
  // WebKitGTK does not say which frame a navigation is for, so a main frame may get
  // here too; it is sent back once its document commits (leave_foreign_document).
  return bridge::is_content_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

// The browser is started the way GTK's own gtk_show_uri_on_window() starts it, with
// the drawing variables that were set for the web processes taken out of its
// environment: they are not the user's, and a browser built on WebKit would
// otherwise draw the same way.
void open_outside(WebKitWebView* view, const char* uri) {
  if (!uri || !is_web_address(uri)) return;
  GError* error = nullptr;
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view)));
  gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
  for (const char* variable : app::variables_set_for_web_processes())
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), variable);
  if (!g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error)) {
    g_warning("could not open %s in the browser: %s", uri, error ? error->message : "unknown error");
    g_clear_error(&error);
  }
  g_object_unref(context);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_inside(target)) return FALSE;

  // A file the page made for the user to keep (the Atlas's Export, a link with a
  // download name to a blob: address): saved where the user chooses.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      webkit_navigation_action_is_user_gesture(action) && may_save_as_download(view, uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }

  webkit_policy_decision_ignore(decision);
  // Only what the user asked for leaves the app: a navigation that carries a user
  // gesture, never a frame or script loading something on its own. A script's
  // a.click() is a link click too, but without a gesture.
  if (webkit_navigation_action_is_user_gesture(action)) open_outside(view, uri);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  // window.open(): never an unmanaged web view.
  if (webkit_navigation_action_is_user_gesture(action))
    open_outside(view, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

}  // namespace

void leave_foreign_document(WebKitWebView* view, const std::string& start_url) {
  // Not from within the load signal: the navigation is done on the next turn.
  struct Job {
    GPtr<WebKitWebView> view;
    std::string start_url;
  };
  auto* job = new Job{GPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view))), start_url};
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer p) -> gboolean {
        guarded("leave foreign document", [&] {
          auto* j = static_cast<Job*>(p);
          WebKitWebView* v = j->view.get();
          const char* now = webkit_web_view_get_uri(v);
          if (now && bridge::is_content_origin(now)) return;  // already back
          // Going back restores the page as it was (from the back-forward cache when
          // it is there), so the navigation looks refused.
          WebKitBackForwardListItem* back =
              webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(v));
          if (back && bridge::is_content_origin(webkit_back_forward_list_item_get_uri(back)))
            webkit_web_view_go_back(v);
          else
            webkit_web_view_load_uri(v, j->start_url.c_str());
        });
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer p) { delete static_cast<Job*>(p); });
}

void guard_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                  gpointer p) -> gboolean {
                     gboolean handled = FALSE;
                     const bool ok = guarded("navigation", [&] {
                       handled = on_decide_policy(v, d, t, p);
                       return true;
                     });
                     if (ok) return handled;
                     webkit_policy_decision_ignore(d);  // when in doubt, stay put
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitNavigationAction* a, gpointer p) -> GtkWidget* {
                     return guarded("new window", [&] { return on_create(v, a, p); });
                   }),
                   nullptr);
}

}  // namespace orrim::shell
