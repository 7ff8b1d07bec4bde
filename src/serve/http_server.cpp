/*
 * Accepts loopback connections forever and gives each one a detached thread. That thread reads up
 * to the end of the request head, takes the request target and writes one formatted response
 * before closing. The method, headers and any body are ignored.
 */
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace tarvel::serve {
namespace {

// Pages pass files to the bridge in the address, about 512 KB per piece.
constexpr size_t kMaxHeadBytes = 4 * 1024 * 1024;

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    default:
      // Any other status still gets a reason phrase, so the status line stays well formed.
      return "Status";
  }
}

// Closes the descriptor it owns.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; a partial send
    // continues where it stopped.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void handle_connection(int fd, const Answerer& answer) {
  Socket socket(fd);
  std::string head;
  char buffer[4096];
  // Reading stops at the blank line that ends the head or at the size cap; a head cut off by the
  // cap is still parsed.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeadBytes) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  const std::string target = request_target(head);
  // An unparsable request line gets an empty 400 and never reaches the answerer.
  send_all(fd, format_response(target.empty() ? make_answer(400, "text/plain", {}) : answer(target)));
}

}  // namespace

std::string format_response(const Answer& answer) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason_of(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
  // Content-Length comes from the body, and every response closes the connection, matching the
  // single request the handler reads.
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + answer.body;
}

std::string request_target(const std::string& head) {
  const size_t line_end = head.find("\r\n");
  const std::string line = head.substr(0, line_end);
  const size_t first = line.find(' ');
  // With no first space the search starts at npos and fails, so "GET /a HTTP/1.1" gives "/a",
  // while "GET /a" and "GET a HTTP/1.1" give empty.
  const size_t second = line.find(' ', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  std::string target = line.substr(first + 1, second - first - 1);
  if (target.empty() || target.front() != '/') return {};
  return target;
}

std::string serve_forever(uint16_t port, const Answerer& answer) {
  Socket listener(::socket(AF_INET, SOCK_STREAM, 0));
  if (listener.fd() < 0) return std::strerror(errno);
  const int reuse = 1;
  ::setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from another machine
  if (::bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd(), 64) != 0) {
    return std::strerror(errno);
  }
  for (;;) {
    const int client = ::accept(listener.fd(), nullptr, nullptr);
    if (client < 0) continue;
    // Each thread holds a reference to answer, which stays valid because this loop never returns.
    std::thread(handle_connection, client, std::cref(answer)).detach();
  }
}

}  // namespace tarvel::serve
