#pragma once
// The read-only table of the suite's files, fixed at build time. Each entry holds its file brotli-compressed
// and is decompressed on every request, so nothing is cached and the program stays small.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvel {

struct PageEntry {
  std::string_view key;   // absolute path: "/index.html", "/samples/Sample page.zqu"
  std::string_view type;  // content type the table reports for the entry
  std::span<const uint8_t> compressed;
  size_t size = 0;  // decompressed size
};

class PageTable {
 public:
  explicit PageTable(std::span<const PageEntry> entries) : entries_(entries) {}

  // Exact, case-sensitive lookup of an absolute key.
  const PageEntry* find(std::string_view key) const;
  std::span<const PageEntry> entries() const { return entries_; }

 private:
  std::span<const PageEntry> entries_;  // sorted by key
};

// The bytes of an entry, or nothing when its data is damaged.
std::optional<std::string> decompress_entry(const PageEntry& entry);

// The table compiled into the program.
const PageTable& builtin_page_table();

}  // namespace tarvel
