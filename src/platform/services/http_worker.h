// HttpWorker: one thread that sends the services client's HTTP requests in order and hands
// each answer back to the main thread through the request's task.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/task.h"

namespace boleia::services {

struct HttpRequest {
    std::string method;  // "GET", "POST" or "DELETE"
    std::string path;
    std::string body;   // JSON text; "" = none
    std::string token;  // bearer token; "" = none
};

struct HttpReply {
    int status = 0;
    std::string body;
};

class HttpWorker {
public:
    HttpWorker() = default;
    ~HttpWorker();  // waits for the request in flight; the queued ones fail "cancelled"
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    // Completes with 2xx answers; any other status fails the task with the services' error,
    // and a failed connection with "network".
    Task<HttpReply> Send(std::string baseUrl, HttpRequest request);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(bool cancelled)>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace boleia::services
