/*
 * Builds one page table for tests from ten small in-memory pages. Each body is Brotli-compressed
 * and given a type from its lowercased extension, and the list is sorted by key. On the first
 * call, three function-local statics are set up in order: the owned entries, the PageEntry list
 * made from them, and the table over that list. Every later call returns the same table.
 */
#include "page_table_fixture.h"

#include <brotli/encode.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/content_types.h"

namespace tarvel::testing {
namespace {

// Keeps the key, type and compressed bytes for each page; size is the body's length before
// compression.
struct OwnedEntry {
  std::string key;
  std::string type;
  std::vector<uint8_t> compressed;
  size_t size;
};

OwnedEntry make_entry(std::string key, const std::string& body) {
  // The buffer is sized to the encoder's worst case plus 64 spare bytes. packed_size goes in as
  // the buffer's capacity and comes back as the number of bytes written, which the resize then
  // keeps.
  std::vector<uint8_t> packed(BrotliEncoderMaxCompressedSize(body.size()) + 64);
  size_t packed_size = packed.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                        reinterpret_cast<const uint8_t*>(body.data()), &packed_size, packed.data());
  packed.resize(packed_size);
  // Uses kFallbackType when the lowercased extension yields no known type.
  std::string type(content_type_for_extension(lower_extension(key)).value_or(kFallbackType));
  return {std::move(key), std::move(type), std::move(packed), body.size()};
}

}  // namespace

const PageTable& fixture_page_table() {
  static const std::vector<OwnedEntry> owned = [] {
    std::vector<OwnedEntry> list = {
        make_entry("/index.html", "<!doctype html><title>home</title>"),
        make_entry("/doc/index.html", "<!doctype html><title>documents</title>"),
        make_entry("/universal/index.html", "<!doctype html><title>universal pages</title>"),
        make_entry("/sheets/js/grid.js", "'use strict';"),
        make_entry("/samples/Sample page.zqu", std::string("PK\x03\x04zqu", 7)),
        make_entry("/pdf/vendor/cmaps/78-H.bcmap", std::string("\x00\x01\x02", 3)),
        make_entry("/sheets/fonts/Carlito-Regular.woff", "wOFF"),
        make_entry("/pdf/vendor/LICENSE", "notice"),
        make_entry("/Caf\xC3\xA9.txt", "cafe"),
        make_entry("/empty.css", ""),
    };
    // This is a plain byte comparison, so "/Caf\xC3\xA9.txt" sorts before "/doc/index.html"
    // because 'C' comes before 'd'.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return list;
  }();
  // Built only after owned, whose static storage lasts the whole run, so fields taken from it stay
  // valid as long as the table.
  static const std::vector<PageEntry> entries = [] {
    std::vector<PageEntry> list;
    for (const auto& entry : owned) list.push_back({entry.key, entry.type, entry.compressed, entry.size});
    return list;
  }();
  static const PageTable table(entries);
  return table;
}

}  // namespace tarvel::testing
