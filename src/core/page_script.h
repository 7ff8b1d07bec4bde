#pragma once
// The script the shell runs at the start of every document in every frame (page_script.js, compiled in).

#include <string_view>

namespace tarvel {

std::string_view page_script();

}  // namespace tarvel
