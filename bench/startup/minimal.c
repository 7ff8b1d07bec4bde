// The peer of bench/startup.js: the least a GTK 4 + WebKitGTK 6 program does to show a page. One
// application, one window, one web view showing one small static page from a custom scheme. It prints
// nothing; the benchmark watches the screen for the page's colours.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>Peer</title><style>"
    "html,body{margin:0;height:100%;background:#f3f5f9;font:16px system-ui,sans-serif}"
    "main{position:absolute;left:300px;top:60px;width:400px;height:200px;background:#2e8b57;border-radius:12px}"
    "</style></head><body><main></main><p>A small static page.</p></body></html>";

static void serve(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, body, sizeof kPage - 1, "text/html");
  g_object_unref(body);
}

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "peer", serve, NULL, NULL);
  GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Peer");
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 900);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "peer://localhost/index.html");
  gtk_window_present(GTK_WINDOW(window));
  g_object_unref(context);
}

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new("org.example.StartupPeer", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
