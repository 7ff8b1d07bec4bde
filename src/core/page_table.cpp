/*
 * Looks up and inflates entries of the build-time file table; find binary-searches the entries, so
 * it relies on them staying sorted by key.
 */
#include "core/page_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace tarvel {

const PageEntry* PageTable::find(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const PageEntry& entry, std::string_view k) { return entry.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> decompress_entry(const PageEntry& entry) {
  std::string out(entry.size, '\0');
  size_t decoded_size = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded_size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  // A decoder error, or output whose length differs from the recorded size, both count as damage.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size) return std::nullopt;
  return out;
}

}  // namespace tarvel
