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
    attempts_.push_back({++counter_, location, {}, false, false});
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
    // answers (debug; libVLC's two http modules word them differently), and
    // the access errors that follow.
    static constexpr const char* ofInterest[] = {"creating access", "incoming response", "Icy-MetaInt"};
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

}  // namespace

void AttemptLog::note(Attempt& attempt, const char* text)
{
    Findings& findings = attempt.findings;
    // A station that sends titles inside its stream says so in its answer
    // (icy-metaint), whichever of libVLC's http modules reads it.
    if (std::strncmp(text, "incoming response:", 18) == 0) {
        if (headerValue(text + 18, "icy-metaint"))
            findings.carriesTitles = true;
        return;
    }
    if (startsWithNoCase(text, "Icy-MetaInt")) {
        findings.carriesTitles = true;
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
