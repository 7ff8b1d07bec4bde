#pragma once
// A small page table built in memory, laid out like the suite's folders.

#include "core/page_table.h"

namespace tarvel::testing {

const PageTable& fixture_page_table();

}  // namespace tarvel::testing
