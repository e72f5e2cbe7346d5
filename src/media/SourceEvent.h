// What a file's byte source reports to the engine, and why it gives up.
#pragma once

// Why the source gives up; nothing more is read after it.
enum class SourceFailure {
    None,
    NotFound,     // 404 or 410 on the first request
    Unreachable,  // refused, unknown host, a server error on the first request
    NoAnswer,     // the first request got no answer in time
    Changed,      // a resume found the file changed or shrank (416, 412, another length or validator)
};

struct SourceEvent {
    enum Kind {
        Answered,  // the first answer: `length` (-1: none given), `rangesAccepted`
        Broke,     // the connection ended, failed or stalled before the end; `offset`: the next byte wanted
        Resumed,   // bytes arrive again after a break (`rangesAccepted`: false if the server sent the
                   // whole file again and the part already received was skipped)
        Complete,  // every byte of the file arrived (or, with no length, the server closed the body)
        Failed,    // `failure` says why; `httpStatus` what the server answered, 0 if nothing
    };
    Kind kind = Answered;
    SourceFailure failure = SourceFailure::None;
    int httpStatus = 0;
    long long offset = 0;
    long long length = -1;
    bool rangesAccepted = false;
};
