#pragma once
// Answers every request of the internal scheme: static files inline from the page table, the bridge and the
// incoming files each on a worker thread of their own, finished back on the main thread.

#include <webkit/webkit.h>

#include <functional>

#include "core/answer.h"
#include "core/page_table.h"

namespace tarvel::gtk {

// Produces the answer of a bridge or incoming-file request; runs on a worker thread.
using DynamicAnswerer = std::function<Answer(const Route&)>;

class SchemeHandler {
 public:
  SchemeHandler(const PageTable& table, DynamicAnswerer dynamic);
  SchemeHandler(const SchemeHandler&) = delete;
  SchemeHandler& operator=(const SchemeHandler&) = delete;

  // Registers the scheme on the context as secure and CORS-enabled. The handler must outlive the context.
  void install(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request);

  const PageTable& table_;
  DynamicAnswerer dynamic_;
};

}  // namespace tarvel::gtk
