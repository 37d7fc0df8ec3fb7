// Runs the services client's HTTP requests on a worker thread, one after the other.
#include "platform/services/http_worker.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "platform/services/services.h"

namespace boleia::services {
namespace {

// A loopback answer comes in milliseconds; these only bound a dead or stalled server.
constexpr time_t kConnectSeconds = 5;
// Bounds writes as well as reads.
constexpr time_t kReadSeconds = 15;

// Code and message are taken from the body independently, each keeping its default when absent or
// not a string. Parsing runs without exceptions, so a 502 with an HTML body gives
// "invalid_response" and "HTTP 502".
std::exception_ptr ErrorFromReply(const httplib::Response& res) {
    std::string code = "invalid_response";
    std::string message = "HTTP " + std::to_string(res.status);
    auto body = nlohmann::json::parse(res.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        const auto& e = body["error"];
        if (e.contains("code") && e["code"].is_string()) code = e["code"].get<std::string>();
        if (e.contains("message") && e["message"].is_string())
            message = e["message"].get<std::string>();
    }
    return std::make_exception_ptr(ServicesException(code, res.status, message));
}

// Runs on the worker thread and blocks it for the whole exchange. Each way out settles `source`
// once, since a path that left it unsettled would keep the caller waiting.
void Perform(const std::string& baseUrl, const HttpRequest& request,
             TaskCompletionSource<HttpReply>& source) {
    httplib::Client client(baseUrl);
    if (!client.is_valid()) {
        source.SetException(std::make_exception_ptr(
            ServicesException("network", 0, "cannot use the services address")));
        return;
    }
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kReadSeconds, 0);
    client.set_write_timeout(kReadSeconds, 0);
    httplib::Headers headers;
    if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);

    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (request.method == "GET") {
        result = client.Get(request.path.c_str(), headers);
    } else if (request.method == "DELETE") {
        result = client.Delete(request.path.c_str(), headers);
    } else {
        // A POST without a body still sends an empty JSON object, to match its content type. The
        // reference keeps the temporary string alive through the call.
        const std::string& body = request.body.empty() ? std::string("{}") : request.body;
        result = client.Post(request.path.c_str(), headers, body, "application/json");
    }
    // False means no HTTP answer arrived, so this check has to come before `result` is
    // dereferenced for its status.
    if (!result) {
        source.SetException(std::make_exception_ptr(ServicesException(
            "network", 0, "services unreachable: " + httplib::to_string(result.error()))));
        return;
    }
    if (result->status < 200 || result->status >= 300) {
        source.SetException(ErrorFromReply(*result));
        return;
    }
    source.SetResult(HttpReply{result->status, result->body});
}

}  // namespace

HttpWorker::~HttpWorker() {
    std::deque<std::function<void(bool)>> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taking the queue under the lock leaves the worker nothing more to start; the jobs are
        // cancelled only after the join, once the request in flight has finished.
        left.swap(jobs_);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& job : left) job(true);
}

Task<HttpReply> HttpWorker::Send(std::string baseUrl, HttpRequest request) {
    TaskCompletionSource<HttpReply> source;  // made here: completes on this (main) thread
    Task<HttpReply> task = source.GetTask();
    {
        std::lock_guard lock(mutex_);
        // The job owns copies of all it needs, and is mutable because Perform takes the source by
        // non-const reference.
        jobs_.push_back([source, baseUrl = std::move(baseUrl),
                         request = std::move(request)](bool cancelled) mutable {
            if (cancelled) {
                source.SetException(std::make_exception_ptr(
                    ServicesException("cancelled", 0, "the services client went away")));
                return;
            }
            Perform(baseUrl, request, source);
        });
        // The thread starts with the first request, under the lock, so a client that never sends
        // has no thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return task;
}

void HttpWorker::Run() {
    for (;;) {
        std::function<void(bool)> job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested under the lock before sleeping, so a notify sent while a job
            // was running isn't lost. Stopping takes priority over queued jobs.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the lock released, so Send can queue more while a request is in flight.
        job(false);
    }
}

}  // namespace boleia::services
