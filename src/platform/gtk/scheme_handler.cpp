/*
 * Connects WebKit's custom-scheme requests to the shared routing code. Each request address is cut
 * to its path and query and routed. Static routes are answered at once from the page table, and
 * other routes go to the dynamic answerer on a detached worker thread. The worker's answer goes
 * back in a PendingFinish through an idle callback, so finish builds the response and completes
 * the request on the main loop.
 */
#include "platform/gtk/scheme_handler.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <thread>

#include "core/site.h"
#include "platform/gtk/gobject_ref.h"

namespace tarvel::gtk {
namespace {

// The path and query of a request address: what follows "zqo://localhost".
std::string path_and_query(const char* uri) {
  // A null URI counts as empty and yields "/".
  std::string_view text(uri ? uri : "");
  const std::string_view base = kSiteBase.substr(0, kSiteBase.size() - 1);
  if (text.starts_with(base)) return std::string(text.substr(base.size()));
  const size_t authority = text.find("://");
  if (authority == std::string_view::npos) return "/";
  const size_t path = text.find('/', authority + 3);
  return path == std::string_view::npos ? "/" : std::string(text.substr(path));
}

void finish(WebKitURISchemeRequest* request, Answer answer) {
  // The length is read before the body is moved. The moved string stays on the heap until GBytes
  // calls the free function, so the stream reads it without a copy.
  const size_t length = answer.body.size();
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    // Content-Type is set as the response's type and also kept among the HTTP headers.
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Carries a finished answer from a worker thread back to the main thread.
struct PendingFinish {
  GObjectRef<WebKitURISchemeRequest> request;
  Answer answer;
};

}  // namespace

SchemeHandler::SchemeHandler(const PageTable& table, DynamicAnswerer dynamic)
    : table_(table), dynamic_(std::move(dynamic)) {}

void SchemeHandler::install(WebKitWebContext* context) {
  const std::string scheme(kSiteScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &SchemeHandler::on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void SchemeHandler::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<SchemeHandler*>(self)->answer(request);
}

void SchemeHandler::answer(WebKitURISchemeRequest* request) {
  Route route = route_request(path_and_query(webkit_uri_scheme_request_get_uri(request)));
  if (route.kind == Route::Kind::Static) {
    finish(request, answer_static(table_, route.path));
    return;
  }
  // A bridge call may wait on a dialog and an incoming file may be large: neither holds up page loading.
  auto pending = std::make_unique<PendingFinish>();
  // The request is retained so it stays valid until finish runs on the main thread, after this
  // callback has returned.
  pending->request = GObjectRef<WebKitURISchemeRequest>::retain(request);
  // The worker gets its own copy of dynamic_. Ownership of pending passes to the idle callback,
  // which deletes it after finish and so drops the request reference.
  std::thread([pending = std::move(pending), route = std::move(route), dynamic = dynamic_]() mutable {
    pending->answer = dynamic(route);
    g_idle_add_once(
        [](gpointer data) {
          std::unique_ptr<PendingFinish> done(static_cast<PendingFinish*>(data));
          finish(done->request.get(), std::move(done->answer));
        },
        pending.release());
  }).detach();
}

}  // namespace tarvel::gtk
