// The transfer thread of a file's byte source: one libcurl request at a
// time, its bytes into the shared buffer, a new request by byte range when
// resume() asks, events to the source's listener. Runs until the source is
// aborted or `stop` is set.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "media/HttpFileSource.h"

struct SourceState;

void runTransfers(const std::shared_ptr<SourceState>& state, const std::string& url,
                  const HttpFileSource::Listener& listener, const std::atomic<bool>& stop);
