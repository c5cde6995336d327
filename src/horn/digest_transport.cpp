#include "horn/digest_transport.hpp"

#include <algorithm>
#include <utility>

#include "horn/digest_response.hpp"
#include "horn/secure_random.hpp"

namespace kolvo {

namespace {

// How much of an answer's body is asked for when it may be a 401 to answer:
// as much as the transport will read, so a short 401 page leaves its
// connection open for the retry. The process transport reads at most its own
// small bound (2048 bytes) whatever is asked, and closes the connection of a
// longer body.
constexpr std::size_t kDrainLimit = std::size_t{1} << 20;

// What the caller asked for: an answer read with the larger drain limit is
// cut back to the caller's limit, as the transport would have done.
HttpResponse limitedTo(HttpResponse response, std::size_t bodyLimit) {
    if (response.body.size() > bodyLimit) {
        response.body.resize(bodyLimit);
        response.bodyTruncated = true;
    }
    return response;
}

}  // namespace

DigestTransport::DigestTransport(std::string username, std::string password, const Url& horn,
                                 Transport& next)
    : username_(std::move(username)),
      password_(std::move(password)),
      hornOrigin_(horn.origin()),
      next_(next) {}

HttpRequest DigestTransport::authorized(const HttpRequest& request, Remembered& entry) {
    ++entry.count;
    DigestAnswerInput input{username_,   password_,  "GET", request.url.requestTarget(),
                            entry.count, newCnonce()};
    HttpRequest copy = request;
    copy.setHeader("Authorization", digestAuthorization(entry.challenge, input));
    return copy;
}

void DigestTransport::remember(const DigestChallengeSearch& search) {
    if (search.usable) {
        memory_ = Remembered{*search.usable, 0};
    } else {
        memory_.reset();
    }
}

Exchanged DigestTransport::roundTrip(const HttpRequest& request, std::size_t bodyLimit) {
    if (request.url.origin() != hornOrigin_) {
        // Not the horn: no credentials, and a challenge is not ours to answer.
        return next_.roundTrip(request, bodyLimit);
    }
    const std::size_t drainLimit = std::max(bodyLimit, kDrainLimit);

    Exchanged first = RequestFailure{};
    if (memory_) {
        first = next_.roundTrip(authorized(request, *memory_), drainLimit);
    } else {
        first = next_.roundTrip(request, drainLimit);
    }
    if (!first) {
        return first;
    }
    if (first.value().statusCode != 401) {
        return limitedTo(std::move(first.value()), bodyLimit);
    }

    // The body was read (and is dropped here) so the connection can carry the retry.
    const DigestChallengeSearch search =
        findDigestChallenge(first.value().headerValues("WWW-Authenticate"));
    remember(search);
    if (!search.usable) {
        if (search.failure) {
            return RequestFailure{search.failure->text};
        }
        return limitedTo(std::move(first.value()), bodyLimit);
    }

    Exchanged second = next_.roundTrip(authorized(request, *memory_), bodyLimit);
    if (second && second.value().statusCode == 401) {
        // Not answered again, but what the horn now asks for replaces what it asked before.
        remember(findDigestChallenge(second.value().headerValues("WWW-Authenticate")));
    }
    return second;
}

std::string DigestTransport::proxyFor(const Url& url) const {
    return next_.proxyFor(url);
}

}  // namespace kolvo
