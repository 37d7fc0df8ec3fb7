// Test support: HTTP over plain sockets, from a chosen loopback source address
// (127.0.0.2, 127.0.0.3, ... all reach a server bound to 127.0.0.1), and half-sent
// requests for the tests of slow and idle clients.
#pragma once

#include <string>

#include "support/service_fixture.h"

namespace boleia::services::testing {

// A connected socket from sourceIp to 127.0.0.1:port; -1 when it cannot connect.
int ConnectFrom(const std::string& sourceIp, int port);

// One request on a fresh connection (Connection: close); path goes out exactly as
// given, escapes and all. status -1 when no answer came within 10 s.
Reply RawCall(const std::string& sourceIp, int port, const std::string& method,
              const std::string& path, const std::string& body = "", const std::string& token = "");

// Everything the peer sends until it closes the connection or timeoutMs pass.
std::string ReadUntilClosed(int fd, int timeoutMs, bool* closed);

// The status and JSON body of an HTTP answer held in text.
Reply ParseAnswer(const std::string& text);

// True once the peer has closed (or reset) fd, false if it is still open after timeoutMs.
bool ClosedWithin(int fd, int timeoutMs);

}  // namespace boleia::services::testing
