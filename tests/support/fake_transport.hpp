// A transport that answers from a script and records what it was given.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "horn/transport.hpp"

namespace kolvo::test {

class FakeTransport : public Transport {
  public:
    Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) override {
        requests.push_back(request);
        limits.push_back(bodyLimit);
        if (!answers.empty()) {
            Exchanged next = std::move(answers.front());
            answers.pop_front();
            return next;
        }
        if (otherwise)
            return otherwise(request);
        return RequestFailure{"script ran out of answers"};
    }

    // Every exchange goes direct, or through `proxy` when set.
    std::string proxyFor(const Url& /*url*/) const override { return proxy; }

    // Taken in order; when they run out, `otherwise` answers, if set.
    std::deque<Exchanged> answers;
    std::function<Exchanged(const HttpRequest&)> otherwise;
    std::string proxy;

    std::vector<HttpRequest> requests;
    std::vector<std::size_t> limits;
};

inline HttpResponse fakeAnswer(int code, std::string statusText,
                               std::vector<HeaderField> headers = {}) {
    HttpResponse response;
    response.statusCode = code;
    response.statusText = std::move(statusText);
    response.headers = std::move(headers);
    return response;
}

inline HttpResponse fakeRedirect(int code, std::string location) {
    return fakeAnswer(code, std::to_string(code) + " Redirect",
                      {{"Location", std::move(location)}});
}

}  // namespace kolvo::test
