#pragma once
// The shell's process-wide state. Each table has its own lock and no two locks are ever held together, so
// any thread (the main loop, a timer, a request worker) may use any of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvel {

// Files that arrived before the first page finished loading.
class PendingFiles {
 public:
  // Keeps `paths` for later and returns true while no page has loaded; returns false (and keeps nothing)
  // once one has, so the caller offers them at once. Checked under the lock so no file slips between a
  // load finishing and the queue being drained.
  bool queue_until_loaded(const std::vector<std::string>& paths);

  // Marks the pages as loaded and takes every waiting path, in arrival order.
  std::vector<std::string> mark_loaded_and_take();

  bool pages_loaded() const { return loaded_.load(); }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::atomic<bool> loaded_{false};
};

// The bytes of a file a page handed over, kept as the pieces they arrived in: a large file never needs
// one buffer reallocated (and so briefly held twice) while it grows.
struct Upload {
  std::vector<std::string> pieces;
  size_t size = 0;

  std::string joined() const;
};

// Files that pages hand to the shell piece by piece before they are saved.
class UploadTable {
 public:
  static constexpr size_t kMaxUploadBytes = size_t{1} << 30;

  // Appends a piece; false when it would make the upload larger than kMaxUploadBytes.
  bool append(const std::string& id, std::string piece);
  // Removes the upload and returns it; nothing when no piece arrived under that id.
  std::optional<Upload> take(const std::string& id);

 private:
  std::mutex mutex_;
  std::map<std::string, Upload> uploads_;
};

// Local files offered to the pages under "/incoming/<n>/<name>". Entries are never removed or renumbered.
class ServedFiles {
 public:
  // Reserves the next number (1, 2, ...) and records the file under "/incoming/<n>/<name>".
  struct Offer {
    uint64_t number;
    std::string path;
  };
  Offer offer(const std::string& name, const std::string& local_path);
  std::optional<std::string> local_path_of(const std::string& internal_path);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::atomic<uint64_t> counter_{0};
};

class ZoomLevel {
 public:
  double get();
  // Computes the new level from the old and applies it while holding the lock, so changes arriving from
  // the menu and from pages take effect one after the other.
  void update(const std::function<double(double)>& compute, const std::function<void(double)>& apply);

 private:
  std::mutex mutex_;
  double level_ = 1.0;
};

struct ShellState {
  PendingFiles pending_files;
  std::atomic<bool> closing{false};
  ZoomLevel zoom_level;
  UploadTable uploads;
  ServedFiles served_files;
};

}  // namespace tarvel
