#include "media/AttemptLog.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>

namespace {

// Attempts kept: far more than a few players ever have in flight.
constexpr size_t kKeptAttempts = 64;

bool startsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

uint64_t AttemptLog::begin(const std::string& location)
{
    std::lock_guard lock(mutex_);
    if (attempts_.size() >= kKeptAttempts)
        attempts_.pop_front();
    attempts_.push_back({++counter_, location, {}, false, false, false});
    return counter_;
}

void AttemptLog::end(uint64_t attempt)
{
    std::lock_guard lock(mutex_);
    for (Attempt& known : attempts_) {
        if (known.number == attempt)
            known.ended = true;
    }
}

AttemptLog::Findings AttemptLog::findings(uint64_t attempt) const
{
    std::lock_guard lock(mutex_);
    for (const Attempt& known : attempts_) {
        if (known.number == attempt)
            return known.findings;
    }
    return {};
}

void AttemptLog::bind(uint64_t objectId, const std::string& location)
{
    // libVLC opens an attempt's address right after the attempt began: the
    // oldest attempt at that address not yet bound is this one (two players
    // that start one address together are told apart by their order). An
    // access object made again for a bound attempt (a fallback module)
    // belongs to the latest.
    Attempt* chosen = nullptr;
    for (Attempt& attempt : attempts_) {
        if (attempt.location != location || attempt.ended)
            continue;
        if (!attempt.bound) {
            chosen = &attempt;
            break;
        }
        chosen = &attempt;
    }
    if (!chosen)
        return;
    chosen->bound = true;
    if (accessObjects_.size() > 4 * kKeptAttempts) {
        // Forget only the objects of attempts no longer kept.
        const uint64_t oldestKept = attempts_.front().number;
        std::erase_if(accessObjects_, [&](const auto& known) { return known.second < oldestKept; });
    }
    accessObjects_[objectId] = chosen->number;
}

AttemptLog::Attempt* AttemptLog::attemptOf(uint64_t objectId)
{
    const auto found = accessObjects_.find(objectId);
    if (found == accessObjects_.end())
        return nullptr;
    for (Attempt& attempt : attempts_) {
        if (attempt.number == found->second)
            return &attempt;
    }
    return nullptr;
}

void AttemptLog::logged(int level, uint64_t objectId, const char* format, va_list args)
{
    // Messages that matter: the address an access object opens, the HTTP
    // requests and answers (debug; libVLC's two http modules word them
    // differently), and the access errors that follow.
    static constexpr const char* ofInterest[] = {
        "creating access", "incoming response", "outgoing request", "Icy-", "Meta-Info", "ICY answer",
    };
    bool interesting = level >= LIBVLC_WARNING;
    for (const char* prefix : ofInterest)
        interesting = interesting || std::strncmp(format, prefix, std::strlen(prefix)) == 0;
    if (!interesting)
        return;
    char text[2048];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);

    std::lock_guard lock(mutex_);
    if (std::strncmp(text, "creating access: ", 17) == 0) {
        bind(objectId, text + 17);
        return;
    }
    if (Attempt* attempt = attemptOf(objectId))
        note(*attempt, text);
}

namespace {

// The value of a header in a message of header lines, if present.
std::optional<std::string> headerValue(const char* message, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* line = message; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
        if (strncasecmp(line, name, length) == 0 && line[length] == ':') {
            const char* value = line + length + 1;
            while (*value == ' ')
                ++value;
            const char* end = std::strchr(value, '\n');
            return std::string(value, end ? end : value + std::strlen(value));
        }
    }
    return std::nullopt;
}

bool hasIcyHeader(const char* message)
{
    for (const char* line = message; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
        if (startsWithNoCase(line, "icy-"))
            return true;
    }
    return false;
}

}  // namespace

void AttemptLog::note(Attempt& attempt, const char* text)
{
    Findings& findings = attempt.findings;
    // A broadcast's server says so in its answer's icy-* headers (or its
    // status line), whichever of libVLC's http modules reads it.
    if (std::strncmp(text, "incoming response:", 18) == 0) {
        const char* answer = text + 18;
        while (*answer == '\n')
            ++answer;
        if (std::strncmp(answer, "ICY ", 4) == 0 || hasIcyHeader(answer))
            findings.broadcast = true;
        if (headerValue(answer, "icy-metaint"))
            findings.carriesTitles = true;
        int status = 0;
        std::sscanf(answer, "%*s %d", &status);
        // A resume part-way through the file that was not granted: libVLC
        // then ends the file where the connection was cut.
        if (attempt.resumeRequested && status != 206)
            findings.rangeRefused = true;
        attempt.resumeRequested = false;
        return;
    }
    if (std::strncmp(text, "outgoing request:", 17) == 0) {
        const std::optional<std::string> range = headerValue(text + 17, "Range");
        attempt.resumeRequested = range && range->rfind("bytes=0-", 0) != 0;
        return;
    }
    if (startsWithNoCase(text, "Icy-MetaInt")) {
        findings.broadcast = findings.carriesTitles = true;
        return;
    }
    if (startsWithNoCase(text, "Icy-") || startsWithNoCase(text, "Meta-Info: icy-") ||
        std::strncmp(text, "ICY answer", 10) == 0) {
        findings.broadcast = true;
        return;
    }

    PlaybackFailure failure = PlaybackFailure::None;
    int status = 0;
    if (std::sscanf(text, "HTTP %d error", &status) == 1 ||
        std::sscanf(text, "error: HTTP/%*d.%*d %d", &status) == 1) {
        // 416: the file is there but empty, so "bytes=0-" has nothing.
        failure = status == 404 || status == 410 ? PlaybackFailure::NotFound
                  : status == 416                ? PlaybackFailure::NotPlayable
                                                 : PlaybackFailure::Unreachable;
    } else {
        static constexpr const char* unreachable[] = {
            "connection failed", "cannot resolve", "cannot connect", "connection failure",
            "failed to open a connection", "Connection refused",
            // A server that keeps redirecting never gives the file.
            "redirection loop", "too many redirections",
        };
        for (const char* pattern : unreachable) {
            if (std::strstr(text, pattern))
                failure = PlaybackFailure::Unreachable;
        }
    }
    // "Not found" is the most telling: the fallback http module repeats the
    // error in other words.
    if (failure != PlaybackFailure::None && findings.failure != PlaybackFailure::NotFound)
        findings.failure = failure;
}
