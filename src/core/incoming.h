#pragma once
// Local files offered to the pages: each accepted file gets an address under "/incoming/", the pages get a
// waiting list of them in sessionStorage, and the web view moves to the list page of the first file's
// editor, which takes them.

#include <optional>
#include <string>
#include <vector>

#include "core/answer.h"
#include "core/shell_state.h"

namespace tarvel {

struct IncomingOffer {
  std::string script;       // keeps the open page's work safe, then adds the files to the waiting list
  std::string target_page;  // site path of the list page to move to, such as "sheets/index.html"
  // Moves the page to the target list page, unless it is a list page taking files right now: that page
  // takes the files of its own editor once it is done and sends the rest on.
  std::string open_list_script;
  std::vector<std::string> addresses;  // the internal path each file is served under, in order
};

// Offers the files of an openable kind (others are dropped); nothing when none is left.
std::optional<IncomingOffer> offer_incoming_files(ServedFiles& served, const std::vector<std::string>& paths);

// The answer for a request under "/incoming/": the offered file's bytes, read now, or 404.
Answer answer_incoming(const Route& route, ServedFiles& served);

}  // namespace tarvel
