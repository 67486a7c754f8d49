#include "benchmarks/verdict/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "benchmarks/verdict/measure.h"

namespace quorvance {
namespace {

constexpr std::string_view kVerdict =
    R"({"risk":1,"signedRisk":"eyJhbGciOiJSUzI1NiJ9.eyJyaXNrIjoxfQ.c2lnbmF0dXJl","requestID":)"
    R"("6F9619FF-8B86-D011-B42D-00CF4FC964FF"})";
constexpr std::string_view kLengthHeader = "Content-Length: ";

std::string configurationText(bool isTraced) {
  const std::string on = isTraced ? "true" : "false";
  return R"({"tracing_manager":{"level_exception":false,"level_qv_manager":)" + on +
         R"(,"level_sending_data":)" + on +
         R"(,"level_face_verification_data":false,"max_trace_data":1000000},)"
         R"("timeout_connection":10})";
}

std::string answerTo(std::string_view request, std::string_view body, ServerNotes& notes) {
  const auto asksFor = [&](std::string_view path) {
    return request.substr(0, request.find('\r')).find(path) != std::string_view::npos;
  };
  if (asksFor("GetCheckpointRisk")) {
    std::memcpy(notes.body.data(), body.data(), std::min(body.size(), notes.body.size()));
    notes.bodySize = std::min(body.size(), notes.body.size());
    return std::string(kVerdict);
  }
  if (asksFor("getSdkConfiguration")) {
    ++notes.configurations;
    return configurationText(notes.isTraced);
  }
  if (asksFor("GetDeviceID")) return R"({"deviceID":"device-1"})";
  if (asksFor("SendSessionData")) ++notes.sessions;
  return R"({"response":"OK"})";
}

/// One connection: what has come and is no whole request yet.
struct Connection {
  std::string received;

  /// Answers every whole request; false when the other side is gone.
  bool serve(int socket, ServerNotes& notes);
  /// The bytes of the first request, 0 while it is not whole.
  std::size_t wholeRequest(std::size_t& headBytes) const;
};

std::size_t Connection::wholeRequest(std::size_t& headBytes) const {
  const std::size_t end = received.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  headBytes = end + 4;
  std::size_t bodyBytes = 0;
  const std::size_t length = received.find(kLengthHeader);
  if (length < end) {
    const char* const digits = received.data() + length + kLengthHeader.size();
    std::from_chars(digits, received.data() + end, bodyBytes);
  }
  return received.size() < headBytes + bodyBytes ? 0 : headBytes + bodyBytes;
}

bool Connection::serve(int socket, ServerNotes& notes) {
  std::array<char, 65536> bytes;
  const ssize_t got = recv(socket, bytes.data(), bytes.size(), 0);
  if (got <= 0) return false;
  received.append(bytes.data(), static_cast<std::size_t>(got));
  std::size_t headBytes = 0;
  while (const std::size_t size = wholeRequest(headBytes)) {
    const std::string_view request(received.data(), size);
    const std::string answer = answerTo(request, request.substr(headBytes), notes);
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(answer.size()) + "\r\n\r\n" + answer;
    if (send(socket, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return false;
    received.erase(0, size);
  }
  return true;
}

int listenOnLoopback(ServerNotes& notes) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  auto* const any = reinterpret_cast<sockaddr*>(&address);
  if (bind(listener, any, size) != 0 || listen(listener, SOMAXCONN) != 0) std::abort();
  getsockname(listener, any, &size);
  notes.port = ntohs(address.sin_port);
  return listener;
}

void watch(int epoll, int socket) {
  epoll_event event = {};
  event.events = EPOLLIN;
  event.data.fd = socket;
  epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &event);
}

[[noreturn]] void serveForEver(ServerNotes& notes) {
  const int epoll = epoll_create1(0);
  const int listener = listenOnLoopback(notes);
  watch(epoll, listener);
  std::unordered_map<int, Connection> connections;
  std::array<epoll_event, 64> events;
  for (;;) {
    const int count = epoll_wait(epoll, events.data(), events.size(), -1);
    for (int i = 0; i < count; ++i) {
      const int socket = events[static_cast<std::size_t>(i)].data.fd;
      if (socket == listener) {
        const int accepted = accept(listener, nullptr, nullptr);
        const int on = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        watch(epoll, accepted);
      } else if (!connections[socket].serve(socket, notes)) {
        connections.erase(socket);
        close(socket);
      }
    }
  }
}

}  // namespace

LoopbackServer::LoopbackServer(int processors) {
  void* const shared =
      mmap(nullptr, sizeof(ServerNotes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) std::abort();
  notes_ = new (shared) ServerNotes();
  process_ = fork();
  if (process_ < 0) std::abort();
  if (process_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    runOn(processors);
    serveForEver(*notes_);
  }
  while (notes_->port == 0) sched_yield();
}

LoopbackServer::~LoopbackServer() {
  kill(process_, SIGKILL);
  waitpid(process_, nullptr, 0);
  munmap(notes_, sizeof(ServerNotes));
}

std::string LoopbackServer::url() const {
  return "http://127.0.0.1:" + std::to_string(notes_->port) + "/";
}

void LoopbackServer::awaitStart() const {
  while (notes_->configurations == 0 || notes_->sessions == 0) sched_yield();
}

}  // namespace quorvance
