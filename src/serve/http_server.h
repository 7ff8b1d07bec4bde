#pragma once
// A small HTTP/1.1 server bound to 127.0.0.1 only, one thread per connection, one request per connection.
// It serves the page table for browser tests and development through the same answering code as the shell.

#include <cstdint>
#include <functional>
#include <string>

#include "core/answer.h"

namespace tarvel::serve {

// Turns the request target ("/path?query") into the answer.
using Answerer = std::function<Answer(const std::string& target)>;

// Raw HTTP response bytes of an answer.
std::string format_response(const Answer& answer);

// The request target of a request head, or nothing when the head is not a valid request line.
std::string request_target(const std::string& head);

// Listens on 127.0.0.1:port until the process ends. Returns an error text when the port cannot be bound.
std::string serve_forever(uint16_t port, const Answerer& answer);

}  // namespace tarvel::serve
