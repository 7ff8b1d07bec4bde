#include "core/shell_state.h"

namespace tarvel {

bool PendingFiles::queue_until_loaded(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  if (loaded_.load()) return false;
  paths_.insert(paths_.end(), paths.begin(), paths.end());
  return true;
}

std::vector<std::string> PendingFiles::mark_loaded_and_take() {
  std::lock_guard lock(mutex_);
  loaded_.store(true);
  std::vector<std::string> taken;
  taken.swap(paths_);
  return taken;
}

bool UploadTable::append(const std::string& id, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  std::string& buffer = uploads_[id];
  if (buffer.size() + bytes.size() > kMaxUploadBytes) return false;
  buffer += bytes;
  return true;
}

std::optional<std::string> UploadTable::take(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return std::nullopt;
  std::string bytes = std::move(it->second);
  uploads_.erase(it);
  return bytes;
}

ServedFiles::Offer ServedFiles::offer(const std::string& name, const std::string& local_path) {
  const uint64_t number = counter_.fetch_add(1) + 1;
  Offer result{number, "/incoming/" + std::to_string(number) + "/" + name};
  std::lock_guard lock(mutex_);
  files_.emplace(result.path, local_path);
  return result;
}

std::optional<std::string> ServedFiles::local_path_of(const std::string& internal_path) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(internal_path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

double ZoomLevel::get() {
  std::lock_guard lock(mutex_);
  return level_;
}

void ZoomLevel::set(double level) {
  std::lock_guard lock(mutex_);
  level_ = level;
}

}  // namespace tarvel
