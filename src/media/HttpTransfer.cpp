#include "media/HttpTransfer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "media/CurlLibrary.h"
#include "media/SourceState.h"

namespace {

// libcurl, once loaded (runTransfers() checks that it is, before any call).
const CurlLibrary& curl()
{
    return *curlLibrary();
}

using Clock = std::chrono::steady_clock;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

// The poll's wait when nothing is due: no wake-up of our own while a
// transfer is paused or the source waits for resume(); curl's own timers
// (connecting) and curl().multi_wakeup() still end it at once.
constexpr int kIdleWaitMs = 24 * 60 * 60 * 1000;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "bytes first-last/total": the first byte and the total (-1 for "*").
bool parseContentRange(std::string_view value, long long& first, long long& total)
{
    if (value.size() < 6 || !equalsNoCase(value.substr(0, 6), "bytes "))
        return false;
    const std::string text(trimmed(value.substr(6)));
    char* end = nullptr;
    first = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '-')
        return false;
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    if (text.compare(slash + 1, std::string::npos, "*") == 0) {
        total = -1;
        return true;
    }
    const char* totalText = text.c_str() + slash + 1;
    total = std::strtoll(totalText, &end, 10);
    return end != totalText;
}

bool isTransientStatus(long status)
{
    // A server restarting or overloaded: worth asking again later.
    return status >= 500 || status == 408 || status == 429;
}

using State = SourceState;

// One request and its answer, on the transfer thread only.
struct Transfer {
    Transfer(State& state, std::vector<SourceEvent>& events) : state(state), events(events) {}
    ~Transfer()
    {
        if (multi && easy)
            curl().multi_remove_handle(multi, easy.get());
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    State& state;
    std::vector<SourceEvent>& events;
    EasyHandle easy;
    HeaderList headers;
    CURLM* multi = nullptr;  // once added
    uint64_t generation = 0;
    long long from = 0;
    bool first = false;  // the first request: its answer opens the source
    Clock::time_point lastProgress = Clock::now();

    // The answer's head, as the header callback saw it.
    std::string etag;
    std::string lastModified;
    std::string contentRange;
    std::string acceptRanges;

    bool evaluated = false;  // the answer's head was judged
    bool accepted = false;   // and its body goes to the buffer
    bool finished = false;   // the loop drops it
    long long skip = 0;      // body bytes to drop: the server sent the file from its start

    // Judges the answer's head, with the state's mutex held.
    void evaluate()
    {
        evaluated = true;
        long status = 0;
        curl().easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        curl_off_t contentLength = -1;
        curl().easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
        long long rangeFirst = -1;
        long long rangeTotal = -1;
        const bool hasRange = status == 206 && parseContentRange(contentRange, rangeFirst, rangeTotal);
        const long long total = hasRange ? rangeTotal : static_cast<long long>(contentLength);

        if (first) {
            if (status < 200 || status > 299) {
                reject(status == 404 || status == 410 ? SourceFailure::NotFound : SourceFailure::Unreachable, status);
                return;
            }
            state.length = total;
            state.etag = etag;
            state.lastModified = lastModified;
            if (status == 206 || equalsNoCase(acceptRanges, "bytes"))
                state.ranges = State::Ranges::Accepted;
            else if (equalsNoCase(acceptRanges, "none"))
                state.ranges = State::Ranges::Refused;
            state.answered = true;
            accepted = true;
            SourceEvent event;
            event.kind = SourceEvent::Answered;
            event.httpStatus = static_cast<int>(status);
            event.length = state.length;
            event.rangesAccepted = state.ranges == State::Ranges::Accepted;
            events.push_back(event);
            state.changed.notify_all();
            return;
        }

        // A later request: the rest of the same file, or nothing.
        const bool otherValidator = (!state.etag.empty() && !etag.empty() && etag != state.etag)
                                    || (!state.lastModified.empty() && !lastModified.empty()
                                        && lastModified != state.lastModified);
        if (status == 206) {
            if (!hasRange || rangeFirst != from || (state.length >= 0 && rangeTotal >= 0 && rangeTotal != state.length)
                || otherValidator) {
                reject(SourceFailure::Changed, status);
                return;
            }
            if (state.length < 0)
                state.length = rangeTotal;
            state.ranges = State::Ranges::Accepted;
            accepted = true;
            state.resumed(events, true);
            return;
        }
        if (status >= 200 && status <= 299) {
            // The whole file again: the same one only if it says the same.
            if (static_cast<long long>(contentLength) != state.length || otherValidator) {
                reject(SourceFailure::Changed, static_cast<int>(status));
                return;
            }
            if (from > 0)
                state.ranges = State::Ranges::Refused;
            accepted = true;
            skip = from;
            if (skip == 0)
                state.resumed(events, false);
            return;
        }
        if (status == 416 || status == 412) {
            reject(SourceFailure::Changed, static_cast<int>(status));
        } else if (status == 404 || status == 410) {
            reject(SourceFailure::NotFound, static_cast<int>(status));
        } else if (isTransientStatus(status)) {
            finished = true;
            state.breakOff(events);
        } else {
            reject(SourceFailure::Unreachable, static_cast<int>(status));
        }
    }

    void reject(SourceFailure why, long status)
    {
        finished = true;
        state.fail(events, why, static_cast<int>(status));
    }
};

size_t onHeader(char* bytes, size_t size, size_t count, void* data)
{
    auto& transfer = *static_cast<Transfer*>(data);
    const size_t length = size * count;
    transfer.lastProgress = Clock::now();
    const std::string_view line = trimmed(std::string_view(bytes, length));
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new answer (after a redirect): forget the last one's head.
        transfer.etag.clear();
        transfer.lastModified.clear();
        transfer.contentRange.clear();
        transfer.acceptRanges.clear();
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return length;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string value(trimmed(line.substr(colon + 1)));
    if (equalsNoCase(name, "ETag"))
        transfer.etag = value;
    else if (equalsNoCase(name, "Last-Modified"))
        transfer.lastModified = value;
    else if (equalsNoCase(name, "Content-Range"))
        transfer.contentRange = value;
    else if (equalsNoCase(name, "Accept-Ranges"))
        transfer.acceptRanges = value;
    return length;
}

size_t onBody(char* bytes, size_t size, size_t count, void* data)
{
    auto& transfer = *static_cast<Transfer*>(data);
    State& state = transfer.state;
    const size_t length = size * count;
    std::lock_guard lock(state.mutex);
    // Replaced by a newer request, or given up: ending it is all that is left.
    if (state.aborted || transfer.finished || transfer.generation != state.generation)
        return 0;
    if (!transfer.evaluated)
        transfer.evaluate();
    if (!transfer.accepted)
        return 0;

    const size_t skipped = static_cast<size_t>(std::min<long long>(transfer.skip, static_cast<long long>(length)));
    const size_t kept = length - skipped;
    // Always take something into an empty buffer, so a chunk larger than
    // the buffer cannot stop the transfer for good.
    if (kept > 0 && state.unread() > 0 && state.unread() + kept > state.timing.bufferBytes) {
        state.paused = true;
        return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again on unpause
    }
    transfer.lastProgress = Clock::now();
    transfer.skip -= static_cast<long long>(skipped);
    if (kept == 0)
        return length;
    if (transfer.skip == 0)
        state.resumed(transfer.events, false);

    // Bytes already read go first when the history is well past its share.
    const long long history = state.readPos - state.dataStart;
    if (history > static_cast<long long>(2 * state.historyBytes())) {
        const long long drop = history - static_cast<long long>(state.historyBytes());
        state.data.erase(state.data.begin(), state.data.begin() + drop);
        state.dataStart += drop;
    }
    const auto* from = reinterpret_cast<const unsigned char*>(bytes) + skipped;
    state.data.insert(state.data.end(), from, from + kept);
    state.receivedBytes += static_cast<long long>(kept);
    state.changed.notify_all();
    return length;
}

// Makes the request for the bytes from state.dataEnd(); the state's mutex is held.
std::unique_ptr<Transfer> newTransfer(State& state, std::vector<SourceEvent>& events, const std::string& url)
{
    auto transfer = std::make_unique<Transfer>(state, events);
    transfer->generation = state.generation;
    transfer->from = state.dataEnd();
    transfer->first = !state.answered;
    transfer->easy.reset(curl().easy_init());
    CURL* easy = transfer->easy.get();
    if (!easy)
        return nullptr;
    curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "Zelmiran/1.0");
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(state.timing.connectTimeoutMs));
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (transfer->from > 0) {
        const std::string range = std::to_string(transfer->from) + "-";
        curl().easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // curl copies it
        const std::string validator = state.validator();
        if (!validator.empty()) {
            transfer->headers.reset(curl().slist_append(nullptr, ("If-Range: " + validator).c_str()));
            curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
        }
    }
    return transfer;
}

SourceFailure failureWithoutAnswer(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return SourceFailure::Unreachable;
    default:
        return SourceFailure::NoAnswer;  // a timeout, or the server closed without a word
    }
}

// The end of a transfer as curl reports it; the state's mutex is held.
void transferDone(Transfer& transfer, CURLcode result)
{
    State& state = transfer.state;
    if (transfer.finished || transfer.generation != state.generation || state.phase != Phase::Running) {
        transfer.finished = true;
        return;
    }
    long status = 0;
    curl().easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (!transfer.evaluated && status > 0)
        transfer.evaluate();  // an answer with no body
    if (transfer.finished)
        return;
    transfer.finished = true;
    if (!transfer.evaluated) {
        if (transfer.first)
            state.fail(transfer.events, failureWithoutAnswer(result), 0);
        else
            state.breakOff(transfer.events);
        return;
    }
    if (result != CURLE_OK) {
        state.breakOff(transfer.events);  // a cut: never the end
        return;
    }
    if (transfer.skip > 0) {
        state.fail(transfer.events, SourceFailure::Changed, static_cast<int>(status));  // shorter than before
        return;
    }
    // With no length, curl ends well only on a close-delimited body or a
    // chunked one with its last chunk: that is the end.
    if (state.length < 0 || state.dataEnd() >= state.length)
        state.complete(transfer.events);
    else
        state.breakOff(transfer.events);
}

void deliver(State& state, const HttpFileSource::Listener& listener, std::vector<SourceEvent>& events)
{
    for (const SourceEvent& event : events) {
        std::lock_guard call(state.listenerMutex);
        if (state.aborted.load())
            break;
        if (listener)
            listener(event);
    }
    events.clear();
}

}  // namespace

void runTransfers(const std::shared_ptr<SourceState>& statePointer, const std::string& url,
                  const HttpFileSource::Listener& listener, const std::atomic<bool>& stop)
{
    State& state = *statePointer;
    if (!curlLibrary()) {
        std::vector<SourceEvent> failed(1);
        failed.front().kind = SourceEvent::Failed;
        failed.front().failure = SourceFailure::Unreachable;
        deliver(state, listener, failed);
    }
    MultiHandle multi(curlLibrary() ? curl().multi_init() : nullptr);
    {
        std::lock_guard lock(state.mutex);
        state.multi = multi.get();
        state.transferThread = std::this_thread::get_id();
    }
    std::vector<SourceEvent> events;
    std::unique_ptr<Transfer> transfer;
    while (multi) {
        std::unique_ptr<Transfer> dropped;
        bool unpause = false;
        {
            std::lock_guard lock(state.mutex);
            if (stop.load() || state.aborted.load() || state.phase == Phase::Failed)
                break;
            if (transfer && (transfer->finished || transfer->generation != state.generation))
                dropped = std::move(transfer);
            if (!transfer && state.requestWanted && state.phase == Phase::Running) {
                state.requestWanted = false;
                state.paused = false;
                state.unpauseWanted = false;
                if (state.answered && state.length >= 0 && state.dataEnd() >= state.length) {
                    // Nothing is left to ask for (a seek to the end came first).
                    state.resumed(events, state.ranges == State::Ranges::Accepted);
                    state.complete(events);
                } else {
                    transfer = newTransfer(state, events, url);
                    if (!transfer)
                        state.fail(events, SourceFailure::Unreachable, 0);
                }
            }
            if (transfer && state.unpauseWanted) {
                state.unpauseWanted = false;
                state.paused = false;
                unpause = true;
                transfer->lastProgress = Clock::now();
            }
        }
        dropped.reset();
        if (transfer && !transfer->multi) {
            transfer->multi = multi.get();
            curl().multi_add_handle(multi.get(), transfer->easy.get());
        }
        if (unpause)
            curl().easy_pause(transfer->easy.get(), CURLPAUSE_CONT);  // may hand over the held bytes at once

        int running = 0;
        curl().multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE || !transfer || message->easy_handle != transfer->easy.get())
                continue;
            std::lock_guard lock(state.mutex);
            transferDone(*transfer, message->data.result);
        }

        int waitMs = kIdleWaitMs;
        {
            std::lock_guard lock(state.mutex);
            if (transfer && !transfer->finished && !state.paused && state.phase == Phase::Running) {
                // The source wants bytes: none for stallTimeoutMs is a break.
                const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now()
                                                                                        - transfer->lastProgress);
                const long long due = state.timing.stallTimeoutMs - quiet.count();
                if (due <= 0) {
                    transfer->finished = true;
                    if (transfer->first && !transfer->evaluated)
                        state.fail(events, SourceFailure::NoAnswer, 0);
                    else
                        state.breakOff(events);
                } else {
                    waitMs = static_cast<int>(due);
                }
            }
        }
        deliver(state, listener, events);
        if (transfer && transfer->finished)
            continue;  // dropped at the top of the loop, at once
        curl().multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
    }
    {
        std::lock_guard lock(state.mutex);
        state.multi = nullptr;
        state.ended = true;
        state.changed.notify_all();
    }
    transfer.reset();  // off the multi handle before it goes
}
