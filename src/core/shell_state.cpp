/*
 * Implements the shell's shared tables, each method holding its object's own mutex for the whole
 * of its work. Pending files are held only until the first load. Uploads gather pieces per id
 * until taken, and served files map numbered internal paths to local paths for good.
 */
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
  // Setting loaded_ under the same lock queue_until_loaded checks means each path is either in the
  // taken list or refused, never left behind.
  loaded_.store(true);
  std::vector<std::string> taken;
  taken.swap(paths_);
  return taken;
}

std::string Upload::joined() const {
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& piece : pieces) bytes += piece;
  return bytes;
}

bool UploadTable::append(const std::string& id, std::string piece) {
  std::lock_guard lock(mutex_);
  Upload& upload = uploads_[id];
  // Checked before anything is added, so a refused piece leaves size and pieces as they were.
  if (upload.size + piece.size() > kMaxUploadBytes) return false;
  upload.size += piece.size();
  upload.pieces.push_back(std::move(piece));
  return true;
}

std::optional<Upload> UploadTable::take(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return std::nullopt;
  Upload upload = std::move(it->second);
  uploads_.erase(it);
  return upload;
}

ServedFiles::Offer ServedFiles::offer(const std::string& name, const std::string& local_path) {
  // Numbers come from the atomic before the lock, so concurrent offers still get distinct numbers
  // and paths; only the map write is locked.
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

void ZoomLevel::update(const std::function<double(double)>& compute, const std::function<void(double)>& apply) {
  std::lock_guard lock(mutex_);
  // apply runs while the lock is held, so it must not call get or update on this object.
  level_ = compute(level_);
  apply(level_);
}

}  // namespace tarvel
